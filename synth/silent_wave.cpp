// SPDX-License-Identifier: MIT
#include "synth/silent_wave.h"
#include "synth/cloned.h"

#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>

namespace boomforge {

// Tells whether a block's gains are all zero and, building on that, whether mixing in a wave
// scaled by them would leave the block unchanged.
bool AllZero(const double* values, size_t size) {
  for (size_t j = 0; j < size; ++j) {
    if (values[j] != 0) return false;  // most blocks leave here, at their first sample
  }
  return true;
}

BOOMFORGE_CLONED
bool WaveAddsNothing(const double* gains, const double* phases, const float* block, size_t size) {
  if (!AllZero(gains, size)) return false;
  uint32_t changed = 0;
  for (size_t j = 0; j < size; ++j) {
    // Compared as bits because -0 == 0 is true for floats.
    const uint32_t bits = std::bit_cast<uint32_t>(block[j]);
    // The negated <= catches a NaN phase as well as an infinite one.
    changed |= static_cast<uint32_t>(bits == 0x80000000u) | static_cast<uint32_t>(block[j] != block[j]) |
               static_cast<uint32_t>(!(std::fabs(phases[j]) <= std::numeric_limits<double>::max()));
  }
  return changed == 0;
}

}  // namespace boomforge
