// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "synth/engine_constants.h"

namespace boomforge {

// Working arrays of one block, shared by the stages one after the other and
// owned by the render.
struct BlockScratch {
  using Lane = std::array<double, kBlockLength>;
  Lane phaseA, phaseB, gainA, gainB, waveA, waveB;
  Lane overtone;     // the overtone value o of each sample
  Lane coefficient;  // the filter's c of each sample
};

}  // namespace boomforge
