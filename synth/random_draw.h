// SPDX-License-Identifier: MIT
#pragma once

#include "synth/mersenne_twister.h"

namespace boomforge {

// A uniform number in [0, 1): one 32-bit draw over 2^32.
inline double DrawUniform(MersenneTwister& random) {
  return static_cast<double>(random()) / 4294967296.0;
}

}  // namespace boomforge
