#pragma once

#include <cmath>

#include "synth/envelope_eval.h"

namespace boomforge {

enum class FilterRouting { kNone, kOvertonesOnly, kMaster };

// Two one-pole low-pass stages in series, c = 10^(L - 1) from envelope 7;
// with h = 1 the result is the low-pass minus its input.
struct FilterParams {
  FilterRouting routing = FilterRouting::kNone;
  double h = 0;
};

struct FilterState {
  double s1 = 0, s2 = 0;
};

FilterParams PrepareFilter(const SoundParameters& p);

// Steps envelope 7 and filters x; returns the low-pass output s2.
inline double FilterSample(FilterState& state, EnvelopeState& envelope, const EnvelopeSource& source,
                           double x, double pos) {
  StepEnvelope(envelope, source, pos);
  const double c = std::pow(10.0, envelope.Gain - 1);
  const double d = 1 - c;
  state.s1 = d * state.s1 + c * x;
  state.s2 = d * state.s2 + c * state.s1;
  return state.s2;
}

}  // namespace boomforge
