#include "synth/distortion.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "synth/engine_constants.h"

namespace boomforge {

int RateFactor(int position) {
  if (position < 0 || position > 7) position = 0;
  int R = 1 + position;
  if (R == 7) R = 20;
  if (R == 6) R = 10;
  if (R == 5) R = 8;
  return R;
}

DistortionParams PrepareDistortion(const SoundParameters& p) {
  DistortionParams d;
  d.on = Ticked(p.chkOn[kSectionDistortion]);
  const int b = p.comDB >= 0 && p.comDB <= 7 ? p.comDB : 0;
  const double Gd = std::pow(10.0, p.sliDist / 20.0);
  d.Q = std::pow(2.0, 2 * b);
  d.g = d.Q * Gd;
  d.R = RateFactor(p.comDF);
  return d;
}

namespace {

constexpr double kRoundShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer

// floor(x) in integer and double lane operations only, so that the loop
// vectorises (a comparison would be compiled as a mispredicted branch).
inline double Floor(double x) {
  const double rounded = (x + kRoundShift) - kRoundShift;  // exact for |x| < 2^51
  // rounded went up; adding +0 turns -0 (x = -0) into +0
  const uint64_t below = std::bit_cast<uint64_t>((x - rounded) + 0.0) >> 63;
  const double step = std::bit_cast<double>((0 - below) & std::bit_cast<uint64_t>(1.0));
  const uint64_t floored = std::bit_cast<uint64_t>(rounded - step);
  // |x| >= 2^51 (exponent field 1074 and up) is a whole number already, or not a number.
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t small = 0 - (((bits >> 52 & 0x7ff) - 1074) >> 63);
  return std::bit_cast<double>((floored & small) | (bits & ~small));
}

}  // namespace

void RenderDistortion(const DistortionParams& params, float* block, size_t size) {
  // Q is a power of 2, so multiplying by 1 / Q is exact.
  const double inverseQ = 1 / params.Q;
  for (size_t j = 0; j < size; ++j) {
    block[j] = static_cast<float>(params.g * Floor(block[j] * inverseQ));
  }
  const size_t R = static_cast<size_t>(params.R);
  if (R <= 1) return;
  for (size_t j = 0; j + R <= size; j += R) {
    double sum = 0;
    for (size_t i = j; i < j + R; ++i) sum = sum + block[i];
    const float mean = static_cast<float>(sum / static_cast<double>(R));
    for (size_t i = j; i < j + R; ++i) block[i] = mean;
  }
}

}  // namespace boomforge
