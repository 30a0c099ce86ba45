// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "model/sound_parameters.h"

namespace boomforge {

// Gain with bit-depth reduction, then sample-rate reduction by averaging groups of R.
struct DistortionParams {
  bool on = false;
  double Q = 1;  // quantisation step 2^(2 b)
  double g = 1;  // Q * 10^(sliDist / 20)
  int R = 1;     // rate factor, divides the block length
};

DistortionParams PrepareDistortion(const SoundParameters& p);

// Rate factor of a rate-reduction list position; 1 outside 0..7.
int RateFactor(int position);

void RenderDistortion(const DistortionParams& params, float* block, size_t size);

}  // namespace boomforge
