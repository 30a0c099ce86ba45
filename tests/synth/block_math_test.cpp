#include "synth/block_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
