// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "fit/distance.h"
#include "fit/drum_starts.h"
#include "fit/pitch_track.h"
#include "fit/structure_starts.h"
#include "model/envelope.h"

namespace boomforge {

// What the analysis of the target gives the starting sounds.
struct Shape {
  double f1 = 200, f2 = 120;  // the strongest low partial at the start and as it fades
  double centroid = 2000;     // of everything above the tone
  std::array<double, 2> bands{630, 3150};
  std::array<double, 2> partials{200, 125};  // the two strongest peaks of the whole sound
  std::vector<EnvelopePoint> whole, tone, noise;
  int droop = 20;
  // The sweep and start phase read cycle by cycle, when the sound holds a low tone.
  std::optional<ToneSweep> cycleSweep;
  double cyclePhase = 0;
  std::optional<Sidebands> sidebands;
  std::optional<DistortionGuess> distortion;
  double toneShare = 0.5;  // of the peak amplitudes of tone and noise
  double length = 0;
  std::optional<UpperBand> upper;
  std::vector<EnvelopePoint> upperEnvelope;
};

// Amplitude points of a curve sampled every hop samples: the start, the peak, the points where it
// falls through a few levels, and the end at 0 (where it falls below a hundredth, else at length).
std::vector<EnvelopePoint> CurvePoints(const std::vector<double>& amp, size_t hop, double length);

// The target's pitch, partials, bands, envelopes and distortion, from its spectra s and its samples x.
Shape Analyse(const Spectra& s, const std::vector<float>& x);

}  // namespace boomforge
