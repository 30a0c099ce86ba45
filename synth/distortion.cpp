// SPDX-License-Identifier: MIT
#include "synth/distortion.h"
#include "synth/cloned.h"

#include <array>
#include <cmath>

#include "synth/engine_constants.h"
#include "synth/lane_floor.h"

namespace boomforge {

// R of each rate-reduction list position: "[none]", "11 kHz", " 7 kHz", ..., " 1 kHz".
inline constexpr std::array<int, 8> kRateFactors = {1, 2, 3, 4, 8, 10, 20, 8};

int RateFactor(int position) {
  if (position < 0 || position >= static_cast<int>(kRateFactors.size())) return 1;
  return kRateFactors[static_cast<size_t>(position)];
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

// Each whole group of R samples becomes its mean. Inlined with the rate
// factors of the list as constants, so that the group loops unroll.
[[gnu::always_inline]] inline void AverageGroups(size_t R, float* block, size_t size) {
  for (size_t j = 0; j + R <= size; j += R) {
    double sum = 0;
    for (size_t i = j; i < j + R; ++i) sum = sum + block[i];
    const float mean = static_cast<float>(sum / static_cast<double>(R));
    for (size_t i = j; i < j + R; ++i) block[i] = mean;
  }
}

}  // namespace

BOOMFORGE_CLONED
void RenderDistortion(const DistortionParams& params, float* block, size_t size) {
  // Q is a power of 2, so multiplying by 1 / Q is exact.
  const double inverseQ = 1 / params.Q;
  for (size_t j = 0; j < size; ++j) {
    block[j] = static_cast<float>(params.g * LaneFloor(block[j] * inverseQ));
  }
  switch (params.R) {
    case 2:
      return AverageGroups(2, block, size);
    case 3:
      return AverageGroups(3, block, size);
    case 4:
      return AverageGroups(4, block, size);
    case 8:
      return AverageGroups(8, block, size);
    case 10:
      return AverageGroups(10, block, size);
    case 20:
      return AverageGroups(20, block, size);
    default:
      if (params.R > 1) AverageGroups(static_cast<size_t>(params.R), block, size);
      return;
  }
}

}  // namespace boomforge
