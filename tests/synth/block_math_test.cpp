// SPDX-License-Identifier: MIT
#include "synth/block_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace boomforge {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLn10 = 2.302585092994045684;

// Distance in units of the last place of the library value.
double UlpDistance(double value, double library) {
  const double ulp = std::nextafter(std::fabs(library), kInf) - std::fabs(library);
  return std::fabs(value - library) / ulp;
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

struct Kernel {
  const char* name;
  void (*chosen)(const double*, double*, size_t);  // the set this machine runs
  void (*BlockFunctions::*function)(const double*, double*, size_t);
  double (*library)(double);
  double scale;  // the argument that is compared with the fast limit is x * scale
  double limit;
  // Largest error allowed inside the fast range, in units of the last place.
  double (*ulps)(double x);
  double absolute;  // or this much absolutely
};

const Kernel kKernels[] = {
    {"sin", SinBlock, &BlockFunctions::sin, [](double x) { return std::sin(x); }, 1.0, kSinCosFastLimit,
     [](double) { return 2.0; }, 2.5e-16},
    {"cos", CosBlock, &BlockFunctions::cos, [](double x) { return std::cos(x); }, 1.0, kSinCosFastLimit,
     [](double) { return 2.0; }, 2.5e-16},
    {"exp", ExpBlock, &BlockFunctions::exp, [](double x) { return std::exp(x); }, 1.0, kExpFastLimit,
     [](double) { return 2.0; }, 0.0},
    {"exp10", Exp10Block, &BlockFunctions::exp10, [](double x) { return std::pow(10.0, x); }, kLn10,
     kExpFastLimit, [](double x) { return 2 * (1 + std::fabs(x * kLn10)); }, 0.0},
};

void PrintTo(const Kernel& k, std::ostream* os) { *os << k.name; }

// Ordinary values over every range the engine feeds in, the values around the
// fast limits, huge and tiny ones, results that are subnormal or overflow, and
// the special values.
std::vector<double> Inputs(const Kernel& kernel) {
  std::mt19937 random(7);
  std::vector<double> x;
  const double edge = kernel.limit / kernel.scale;
  for (double range : {1e-6, 1.0, 3.0, 100.0, 700.0, 1e4, 999999.0, 1e7, edge}) {
    for (int i = 0; i < 3001; ++i) {
      x.push_back((static_cast<double>(random()) / 4294967296.0 * 2 - 1) * range);
    }
  }
  for (double v : {0.0, 1.0, 700.0, 708.0, 709.7, 709.8, 745.0, 745.2, 1e6, 1e7, 1e300,
                   std::numeric_limits<double>::max(), 5e-324, 1e-310, edge}) {
    for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, kInf)}) {
      x.push_back(w);
      x.push_back(-w);
    }
  }
  for (double v : {307.9, 308.3, -307.9, -320.0, -323.5, -324.0}) x.push_back(v);  // 10^x edges
  for (double v : {kInf, -kInf, kNaN, -kNaN}) x.push_back(v);
  return x;
}

bool Outside(const Kernel& kernel, double x) { return !(std::fabs(x * kernel.scale) < kernel.limit); }

void ExpectCloseToTheLibrary(const Kernel& kernel, const std::vector<double>& x,
                             const std::vector<double>& out, const std::string& what) {
  for (size_t j = 0; j < x.size(); ++j) {
    const double library = kernel.library(x[j]);
    if (Outside(kernel, x[j])) {
      // NaN may come back with another sign or payload.
      if (!(std::isnan(library) && std::isnan(out[j]))) {
        ASSERT_TRUE(SameBits(out[j], library)) << what << " of " << x[j] << ": " << out[j];
      }
      continue;
    }
    if (std::fabs(out[j] - library) <= kernel.absolute) continue;
    ASSERT_LE(UlpDistance(out[j], library), kernel.ulps(x[j]))
        << what << " of " << x[j] << ": " << out[j] << " against " << library;
  }
}

class BlockKernel : public testing::TestWithParam<Kernel> {};

TEST_P(BlockKernel, MatchesTheLibraryInPlaceAndOutOfPlaceInEveryInstructionSet) {
  const Kernel& kernel = GetParam();
  const std::vector<double> x = Inputs(kernel);
  const BlockFunctions& baseline = BlockFunctionsFor(InstructionSet::kBaseline);
  std::vector<double> expected(x.size());
  (baseline.*kernel.function)(x.data(), expected.data(), x.size());
  for (InstructionSet set : {InstructionSet::kBaseline, InstructionSet::kAvx2}) {
    if (!MachineRuns(set)) continue;
    const auto function = BlockFunctionsFor(set).*kernel.function;
    const std::string what = std::string(kernel.name) + " set " + std::to_string(static_cast<int>(set));
    // odd sizes and offsets exercise the vector remainders
    for (size_t offset : {size_t{0}, size_t{1}, size_t{3}}) {
      const std::vector<double> in(x.begin() + static_cast<ptrdiff_t>(offset), x.end());
      std::vector<double> out(in.size());
      function(in.data(), out.data(), in.size());
      ExpectCloseToTheLibrary(kernel, in, out, what + " out of place");
      std::vector<double> inPlace = in;
      function(inPlace.data(), inPlace.data(), inPlace.size());
      ExpectCloseToTheLibrary(kernel, in, inPlace, what + " in place");
      for (size_t j = 0; j < in.size(); ++j) {
        ASSERT_TRUE(SameBits(out[j], inPlace[j])) << what << " in place of " << in[j];
        ASSERT_TRUE(SameBits(out[j], expected[j + offset])) << what << " against the baseline of " << in[j];
      }
    }
  }
}

TEST_P(BlockKernel, InPlaceTheLibraryGetsTheInputsBeyondTheFastRange) {
  // A block like the droop curve's exponents, running from the fast range far
  // beyond it: the library must see each such element's input, not what the
  // fast kernel could make of it.
  const Kernel& kernel = GetParam();
  std::vector<double> x(1200);
  for (size_t j = 0; j < x.size(); ++j) x[j] = -10 * kernel.limit / kernel.scale * static_cast<double>(j) / 1200;
  std::vector<double> inPlace = x;
  kernel.chosen(inPlace.data(), inPlace.data(), inPlace.size());
  ExpectCloseToTheLibrary(kernel, x, inPlace, kernel.name);
}

TEST_P(BlockKernel, IsExactAtZero) {
  const double zero = 0.0;
  double out = -1;
  GetParam().chosen(&zero, &out, 1);
  EXPECT_TRUE(SameBits(out, GetParam().library(0.0))) << out;
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlockKernel, testing::ValuesIn(kKernels),
                         [](const auto& p) { return std::string(p.param.name); });


}  // namespace
}  // namespace boomforge
