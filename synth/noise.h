// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/block_scratch.h"
#include "synth/envelope_eval.h"
#include "synth/mersenne_twister.h"

namespace boomforge {

// Coloured noise: a one-pole low-pass for negative slopes, a three-tap
// difference for positive ones.
struct NoiseParams {
  bool on = false;
  double a0 = 1, a1 = 0, a2 = 0, b1 = 0;
  double gain = 0;
};

struct NoiseState {
  bool on = false;
  double x0 = 0, x1 = 0, x2 = 0, y = 0;
};

NoiseParams PrepareNoise(const SoundParameters& p);

// Blocks of a render of N samples that a section switched off at endTime
// computes: the first always, then each one that starts before endTime.
int64_t BlocksBeforeSwitchOff(double endTime, int64_t N);

// Draws of a render of N samples: one per sample of each block the noise computes.
uint64_t NoiseDraws(const NoiseParams& params, double endTime, int64_t N);

// Stores (does not add) the noise into block, or zeros when the noise is off;
// switches the noise off once the block reaches the envelope's EndTime.
void RenderNoise(const NoiseParams& params, NoiseState& state, EnvelopeState& envelope,
                 const EnvelopeSource& source, MersenneTwister& random, BlockScratch& scratch,
                 float* block, size_t size, int64_t blockStart);

}  // namespace boomforge
