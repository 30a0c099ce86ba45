// SPDX-License-Identifier: MIT
#include "synth/silent_wave.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace boomforge {
namespace {

// Checks the test that lets a block of a wave be skipped: WaveAddsNothing may be true only if
// adding gain times sine to the floats would leave them as they are. Each case gives gains, phases
// and floats of equal length, one entry a sample, with the expected answer.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();

struct SilentCase {
  const char* what;
  std::vector<double> gains, phases;
  std::vector<float> block;
  bool addsNothing;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.what; }

class SilentWave : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentWave, OnlyZeroGainsOnFiniteFloatsThatAreNotMinusZeroAddNothing) {
  const SilentCase& c = GetParam();
  // The function takes a single length for three arrays, so a case with uneven lists would read
  // past an end.
  ASSERT_EQ(c.gains.size(), c.phases.size());
  ASSERT_EQ(c.gains.size(), c.block.size());
  EXPECT_EQ(WaveAddsNothing(c.gains.data(), c.phases.data(), c.block.data(), c.gains.size()),
            c.addsNothing);
}

// Zero times a finite sine leaves finite and infinite floats alone. But -0 + +0 is +0, which
// changes a sign bit, and the sine of an infinite phase is NaN, which zero gain does not cancel. A
// gain of 1e-300 counts as sound.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SilentWave,
    testing::Values(
        SilentCase{"zero gains of both signs", {0.0, -0.0, 0.0}, {1, -2e6, 3e300}, {0.0f, -5.0f, 1e30f}, true},
        SilentCase{"infinite floats stay", {0.0, 0.0}, {1, 2}, {-kInfF, kInfF}, true},
        SilentCase{"a gain at the last sample", {0.0, 0.0, 1e-300}, {1, 2, 3}, {1.0f, 2.0f, 3.0f}, false},
        SilentCase{"a gain at the first sample", {-1e-300, 0.0}, {1, 2}, {1.0f, 2.0f}, false},
        SilentCase{"-0 becomes +0 with a positive term", {0.0, 0.0}, {1, 2}, {1.0f, -0.0f}, false},
        SilentCase{"a float that is not a number", {0.0, 0.0}, {1, 2}, {1.0f, std::numeric_limits<float>::quiet_NaN()}, false},
        SilentCase{"an infinite phase has no sine", {0.0, 0.0}, {1, -kInf}, {1.0f, 2.0f}, false},
        SilentCase{"a phase that is not a number", {0.0, 0.0}, {kNaN, 2}, {1.0f, 2.0f}, false}));

}  // namespace
}  // namespace boomforge
