// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstdint>

namespace boomforge {

// std::floor(x), bit for bit, in integer and double lane operations only, so
// that loops over it vectorise (a comparison would be compiled as a
// mispredicted branch, the library floor as a call).
inline double LaneFloor(double x) {
  constexpr double kTwo52 = 4503599627370496.0;  // 0 <= y < 2^52: (y + 2^52) - 2^52 is y rounded
  constexpr uint64_t kSign = UINT64_C(1) << 63;
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t sign = bits & kSign;
  const double magnitude = std::bit_cast<double>(bits & ~kSign);
  const double rounded =
      std::bit_cast<double>(std::bit_cast<uint64_t>((magnitude + kTwo52) - kTwo52) | sign);
  // the rounding went up: step down by 1 (x - rounded is never -0 here)
  const uint64_t above = std::bit_cast<uint64_t>(x - rounded) >> 63;
  const double step = std::bit_cast<double>((0 - above) & std::bit_cast<uint64_t>(1.0));
  const uint64_t floored = std::bit_cast<uint64_t>(rounded - step);
  // |x| >= 2^52 (exponent field 1075 and up) is a whole number already, or not a number.
  const uint64_t small = 0 - (((bits >> 52 & 0x7ff) - 1075) >> 63);
  return std::bit_cast<double>((floored & small) | (bits & ~small));
}

}  // namespace boomforge
