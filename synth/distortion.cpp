#include "synth/distortion.h"

#include <cmath>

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

void RenderDistortion(const DistortionParams& params, float* block, size_t size) {
  for (size_t j = 0; j < size; ++j) {
    block[j] = static_cast<float>(params.g * std::floor(block[j] / params.Q));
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
