// SPDX-License-Identifier: MIT
#include "synth/lane_floor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace boomforge {
namespace {

// Holds LaneFloor to std::floor by comparing bit patterns, since == would let 0.0 pass for -0.0.
// One test uses chosen edge values, the other random bit patterns and the neighbours of whole
// numbers. NaN is kept out of the bit comparison and checked with isnan.
void ExpectLibraryBits(double x) {
  ASSERT_EQ(std::bit_cast<uint64_t>(LaneFloor(x)), std::bit_cast<uint64_t>(std::floor(x))) << x;
}

TEST(LaneFloor, MatchesTheLibraryAtTheEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  const double two52 = 4503599627370496.0;
  // 0.49999999999999994 is the largest double below 0.5, and adding 0.5 to it rounds up to 1. From
  // 2^52 on, doubles have no fraction left.
  for (double x : {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.5, -2.5, 0.49999999999999994,
                   -0.49999999999999994, 1e-310, -1e-310, 5e-324, -5e-324, two52 / 2 + 0.5,
                   -(two52 / 2 + 0.5), two52 - 0.5, -(two52 - 0.5), two52, -two52, two52 + 1,
                   1e300, -1e300, inf, -inf}) {
    ExpectLibraryBits(x);
  }
  EXPECT_TRUE(std::isnan(LaneFloor(std::numeric_limits<double>::quiet_NaN())));
}

TEST(LaneFloor, MatchesTheLibraryOverEveryExponent) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    // Random bits spread the draws evenly over the exponent field, which a uniform range of values
    // would not do.
    const double x = std::bit_cast<double>(random());
    if (std::isnan(x)) continue;
    ExpectLibraryBits(x);
  }
  // whole numbers and their neighbours, where the rounding decides
  for (int64_t n = -3000; n <= 3000; n += 7) {
    // The largest product, 3000 * 2^40, is still below 2^52, so the neighbours on both sides have
    // a fraction.
    for (double scale : {1.0, 1024.0, 1099511627776.0}) {
      const double x = static_cast<double>(n) * scale;
      ExpectLibraryBits(x);
      ExpectLibraryBits(std::nextafter(x, INFINITY));
      ExpectLibraryBits(std::nextafter(x, -INFINITY));
    }
  }
}

}  // namespace
}  // namespace boomforge
