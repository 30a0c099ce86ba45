#pragma once

#include <algorithm>
#include <cmath>

#include "synth/engine_constants.h"
#include "synth/lane_floor.h"

namespace boomforge {

enum Wave : int { kWaveSine = 0, kWaveSineSquared = 1, kWaveTri = 2, kWaveSaw = 3, kWaveSquare = 4 };

inline double TriWave(double x) {
  const double t = 0.6366197 * (x - kTwoPi * LaneFloor(x / kTwoPi)) - 1;
  return std::min(t, 2 - t);  // t > 1 ? 2 - t : t, without a branch
}

inline double SawWave(double x) { return 0.3183098 * (x - kTwoPi * LaneFloor(x / kTwoPi)) - 1; }

// The five overtone waves; any other wave number is Square.
inline double WaveShape(double x, int wave) {
  switch (wave) {
    case kWaveSine:
      return std::sin(x);
    case kWaveSineSquared:
      return std::fabs(2 * std::sin(x / 2)) - 1;
    case kWaveTri:
      return TriWave(x);
    case kWaveSaw:
      return SawWave(x);
    default: {
      const double s = std::sin(x);
      return s > 0 ? 1.0 : (s < 0 ? -1.0 : 0.0);
    }
  }
}

}  // namespace boomforge
