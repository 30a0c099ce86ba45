// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>

#include "synth/engine_constants.h"
#include "synth/lane_floor.h"

namespace boomforge {

enum Wave : int { kWaveSine = 0, kWaveSineSquared = 1, kWaveTri = 2, kWaveSaw = 3, kWaveSquare = 4 };

inline double TriWave(double x) {
  const double t = 0.6366197 * (x - kTwoPi * LaneFloor(x / kTwoPi)) - 1;
  return std::min(t, 2 - t);  // t > 1 ? 2 - t : t, without a branch
}

inline double SawWave(double x) { return 0.3183098 * (x - kTwoPi * LaneFloor(x / kTwoPi)) - 1; }

}  // namespace boomforge
