// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "model/envelope.h"
#include "synth/mersenne_twister.h"

namespace boomforge {

// Run-time state of one envelope during a render.
struct EnvelopeState {
  double EndTime = 0;    // whole-number part of the last breakpoint's time, unstretched
  double Gain = 0;
  int PointIndex = 0;
  double Increment = 0;
  double NextTime = 0;   // stretched sample position of the next ramp
};

// What one program run carries from render to render.
struct EngineState {
  MersenneTwister random;  // default seed 5489, never reseeded
  double StretchFactor = 1.0;
  std::array<EnvelopeState, kEnvelopeCount + 1> envelopes{};  // index 1..7
  bool WavUpToDate = false;
};

}  // namespace boomforge
