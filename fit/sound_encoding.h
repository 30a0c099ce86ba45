// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {

// A sound as the search sees it: a fixed structure (which sections are on, waves, methods, routing),
// and a vector in [0, 1]^d of the values it may change: levels, frequencies, shapes and the points of
// every envelope in use. Decoding rounds every value to what the window holds and saves, so that the
// saved sound renders exactly as the candidate that was measured.
struct SoundVariable {
  // EnvelopeScale stretches every time of an envelope, EnvelopeShape raises its levels to a power:
  // two numbers that move a whole envelope, for the first, coarse part of a search.
  enum class Kind { Integer, Frequency, Phase, EnvelopeLevel, EnvelopeGap, EnvelopeScale, EnvelopeShape };
  Kind kind;
  const ParameterInfo* control = nullptr;  // Integer, Frequency, Phase
  int envelope = 0;                        // EnvelopeLevel, EnvelopeGap
  int slot = 0;
  double low = 0, high = 1;                // range in the variable's own scale
};

struct SoundEncoding {
  SoundParameters base;
  EnvelopeTable baseEnvelopes;
  std::vector<SoundVariable> variables;
  // No envelope point lies later, so that a candidate's render is not longer than the target: D is a
  // mean over the longer signal's frames, and silence added at the end would make any sound seem nearer.
  double timeLimit = 1e12;

  size_t Size() const { return variables.size(); }
  // The section a variable belongs to (envelope variables by their envelope; -1 for the filter's).
  int SectionOf(const SoundVariable& v) const;
  // An encoding of x's sound that changes only the variables of one section.
  SoundEncoding SectionPart(const std::vector<double>& x, int section) const;
  // Puts the values of such a part back into x.
  void SetSection(std::vector<double>& x, int section, const std::vector<double>& part) const;
  std::vector<double> Encode() const;  // the base sound's own values
  void Decode(const std::vector<double>& x, SoundParameters& p, EnvelopeTable& envelopes) const;
};

// Tuning and Stretch folded into the frequencies (as Hz) and the envelope times, so that the
// search changes one number where the sound has one meaning.
void NormaliseSound(SoundParameters& p, EnvelopeTable& envelopes);

// The factor Stretch sets every envelope time to, as the renderer clamps it.
double StretchFactor(const SoundParameters& p);

// The encoding of a (normalised) sound; envelope gaps may grow to longestGap samples. A coarse
// encoding moves each envelope as a whole, a fine one every point.
SoundEncoding EncodeSound(const SoundParameters& p, const EnvelopeTable& envelopes, double longestGap,
                          bool coarse = false);

// The latest envelope time whose render is at most length samples long (at least the shortest render).
double EnvelopeTimeLimit(size_t length);

// A frequency box's text for f Hz, and the phase box's for an angle.
std::string FrequencyBoxText(double hz);
std::string PhaseBoxText(double degrees);

}  // namespace boomforge
