#include "synth/block_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace boomforge {
namespace {

// Distance in units of the last place of the library value.
double UlpDistance(double value, double library) {
  const double ulp = std::nextafter(std::fabs(library), INFINITY) - std::fabs(library);
  return std::fabs(value - library) / ulp;
}

TEST(BlockMath, SinAndCosStayWithinTwoUlpsOfTheLibraryOverTheEnginesPhases) {
  std::mt19937 random;
  std::vector<double> x(1200), s(1200), c(1200);
  double worst = 0;
  double worstAbsolute = 0;
  for (double range : {1.0, 10.0, 1000.0, 999999.0}) {
    for (int round = 0; round < 50; ++round) {
      for (double& v : x) v = (static_cast<double>(random()) / 4294967296.0 * 2 - 1) * range;
      SinBlock(x.data(), s.data(), x.size());
      CosBlock(x.data(), c.data(), x.size());
      for (size_t j = 0; j < x.size(); ++j) {
        worstAbsolute = std::max(worstAbsolute, std::fabs(s[j] - std::sin(x[j])));
        worstAbsolute = std::max(worstAbsolute, std::fabs(c[j] - std::cos(x[j])));
        if (std::fabs(std::sin(x[j])) > 1e-3) worst = std::max(worst, UlpDistance(s[j], std::sin(x[j])));
        if (std::fabs(std::cos(x[j])) > 1e-3) worst = std::max(worst, UlpDistance(c[j], std::cos(x[j])));
      }
    }
  }
  EXPECT_LE(worst, 2.0);
  EXPECT_LE(worstAbsolute, 2.5e-16);
}

TEST(BlockMath, LargePhasesFallBackToTheLibrary) {
  std::vector<double> x{1e7, -3e9, 0.5}, s(3), c(3);
  SinBlock(x.data(), s.data(), x.size());
  CosBlock(x.data(), c.data(), x.size());
  for (size_t j = 0; j < x.size(); ++j) {
    EXPECT_EQ(s[j], std::sin(x[j]));
    EXPECT_EQ(c[j], std::cos(x[j]));
  }
  std::vector<double> zero{0.0}, out(1);
  SinBlock(zero.data(), out.data(), 1);
  EXPECT_EQ(out[0], 0.0);
  CosBlock(zero.data(), out.data(), 1);
  EXPECT_EQ(out[0], 1.0);
}

}  // namespace
}  // namespace boomforge

namespace boomforge {
namespace {

TEST(BlockMath, ExpAndExp10StayWithinAFewUlpsOfTheLibrary) {
  std::mt19937 random;
  std::vector<double> x(1200), e(1200), t(1200);
  double worstExp = 0;
  double worstExp10 = 0;
  for (double range : {0.001, 1.0, 3.0, 50.0, 690.0}) {
    for (double& v : x) v = (static_cast<double>(random()) / 4294967296.0 * 2 - 1) * range;
    ExpBlock(x.data(), e.data(), x.size());
    for (size_t j = 0; j < x.size(); ++j) worstExp = std::max(worstExp, UlpDistance(e[j], std::exp(x[j])));
    if (range <= 3) {
      Exp10Block(x.data(), t.data(), x.size());
      for (size_t j = 0; j < x.size(); ++j) {
        worstExp10 = std::max(worstExp10, UlpDistance(t[j], std::pow(10.0, x[j])));
      }
    }
  }
  EXPECT_LE(worstExp, 2.0);
  // x * ln 10 is rounded once: a relative error of up to about 7 units at |x| = 3
  EXPECT_LE(worstExp10, 12.0);
}

TEST(BlockMath, ExactAtZeroAndLibraryBeyondItsRange) {
  std::vector<double> x{0.0, -800.0, -1e6, 710.0}, e(4), t(1);
  ExpBlock(x.data(), e.data(), x.size());
  EXPECT_EQ(e[0], 1.0);
  EXPECT_EQ(e[1], std::exp(-800.0));
  EXPECT_EQ(e[2], 0.0);
  EXPECT_EQ(e[3], std::exp(710.0));
  Exp10Block(x.data(), t.data(), 1);
  EXPECT_EQ(t[0], 1.0);
}

}  // namespace
}  // namespace boomforge

namespace boomforge {
namespace {

// Inputs over every range the kernels and their library fallbacks see, and the special values.
std::vector<double> DispatchInputs() {
  std::mt19937 random(7);
  std::vector<double> x;
  for (double range : {1e-6, 1.0, 3.0, 100.0, 700.0, 1e4, 999999.0, 1e7}) {
    for (int i = 0; i < 4001; ++i) {
      x.push_back((static_cast<double>(random()) / 4294967296.0 * 2 - 1) * range);
    }
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {0.0, -0.0, inf, -inf, nan, 1e300, -1e300, 5e-324, 709.9, -745.2}) x.push_back(v);
  return x;
}

TEST(BlockMath, EveryInstructionSetGivesTheBaselineBits) {
  const std::vector<double> x = DispatchInputs();
  const BlockFunctions& baseline = BlockFunctionsFor(InstructionSet::kBaseline);
  for (InstructionSet set : {InstructionSet::kBaseline, InstructionSet::kAvx2}) {
    if (!MachineRuns(set)) continue;
    const BlockFunctions& f = BlockFunctionsFor(set);
    for (const auto& [name, ours, theirs] :
         std::vector<std::tuple<const char*, decltype(f.sin), decltype(f.sin)>>{
             {"sin", f.sin, baseline.sin},
             {"cos", f.cos, baseline.cos},
             {"exp", f.exp, baseline.exp},
             {"exp10", f.exp10, baseline.exp10}}) {
      // odd sizes and offsets exercise the vector remainders
      for (size_t offset : {size_t{0}, size_t{1}, size_t{3}}) {
        const size_t size = x.size() - offset;
        std::vector<double> a(size), b(size);
        ours(x.data() + offset, a.data(), size);
        theirs(x.data() + offset, b.data(), size);
        for (size_t j = 0; j < size; ++j) {
          ASSERT_EQ(std::bit_cast<uint64_t>(a[j]), std::bit_cast<uint64_t>(b[j]))
              << name << " of " << x[j + offset] << " with set " << static_cast<int>(set);
        }
      }
    }
  }
}

TEST(BlockMath, TheChosenSetGivesTheBaselineBits) {
  const std::vector<double> x = DispatchInputs();
  const BlockFunctions& baseline = BlockFunctionsFor(InstructionSet::kBaseline);
  std::vector<double> a(x.size()), b(x.size());
  SinBlock(x.data(), a.data(), x.size());
  baseline.sin(x.data(), b.data(), x.size());
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double)));
  ExpBlock(x.data(), a.data(), x.size());
  baseline.exp(x.data(), b.data(), x.size());
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double)));
}

}  // namespace
}  // namespace boomforge
