// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "fit/candidate_render.h"
#include "fit/evaluator.h"
#include "fit/search.h"
#include "fit/target_shape.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {

// A structure to screen: a named start, and the first step of its search.
struct StartSound {
  std::string name;
  SoundParameters p;
  EnvelopeTable envelopes;
  double step = kScreenStep;
  // Offered beside the structures every fit screens: screened on a share and first steps of its own,
  // so that offering it changes no other start's screen.
  bool apart = false;
};

// The sound the program starts with, which also heads the presets.
Candidate StartUpSound();

// The structures tried: which sections are on and their discrete choices, filled from the analysis.
std::vector<StartSound> AnalysisStarts(const Shape& shape);

double Rms(const std::vector<float>& x);

// Scales the levels of the sections so that the start is as loud as the target.
void MatchLoudness(StartSound& s, double targetRms, CandidateRenderer& renderer);

// The time of the last point of the longest envelope.
double LongestTime(const EnvelopeTable& envelopes);

}  // namespace boomforge
