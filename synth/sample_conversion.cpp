// SPDX-License-Identifier: MIT
#include "synth/sample_conversion.h"
#include "synth/cloned.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstdint>

namespace boomforge {

namespace {

constexpr double kRoundShift = 6755399441055744.0;  // 1.5 * 2^52: (y + it) - it is nearbyint(y), |y| < 2^51

}  // namespace

// Selections instead of branches, so that the loop vectorises; the clip level
// is below 2^31, so the rounded sample is a whole number of that size.
BOOMFORGE_CLONED
bool ConvertBlock(const float* block, int16_t* output, size_t size, int clip) {
  const double c = clip;
  uint32_t notANumber = 0;
  for (size_t j = 0; j < size; ++j) {
    const double s = block[j];
    const double clipped = std::min(std::max(s, -c), c);  // a number that is not stays so
    const uint64_t number = static_cast<uint64_t>(s == s);
    notANumber |= static_cast<uint32_t>(1 - number);
    const double sample = std::bit_cast<double>(std::bit_cast<uint64_t>(clipped) & (0 - number));
    const double rounded = (sample + kRoundShift) - kRoundShift;
    output[j] = static_cast<int16_t>(static_cast<int32_t>(rounded));
  }
  return notANumber == 0;
}

BOOMFORGE_CLONED
int PeakMagnitude(const int16_t* samples, size_t size) {
  int peak = 0;
  for (size_t j = 0; j < size; ++j) peak = std::max(peak, std::abs(static_cast<int>(samples[j])));
  return peak;
}

}  // namespace boomforge
