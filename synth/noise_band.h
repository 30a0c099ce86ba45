// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "synth/block_scratch.h"
#include "synth/envelope_eval.h"
#include "synth/mersenne_twister.h"
#include "synth/render_failures.h"

namespace boomforge {

inline constexpr double kBandStartPhase = 6.2831853 / 4;  // a quarter cycle: cos starts at 0

// A cosine at the centre increment w whose increment is disturbed by a random
// offset held for hold samples.
struct NoiseBandParams {
  bool on = false;
  double gain = 0;
  double w = 0;
  double spread = 0;
  int64_t hold = 1;  // 0 when it cannot be used: no offsets are drawn
};

struct NoiseBandState {
  bool on = false;
  double phase = kBandStartPhase;
  double offset = 0;
};

// The band's box is named in the reasons ("NoiseBand F \"630\""). A centre
// frequency whose width formulas cannot be computed refuses the render; a
// hold length below 1 draws no offsets and fails the render when the band is on.
NoiseBandParams PrepareNoiseBand(bool on, int level, double hz, int width, const std::string& box,
                                 RenderFailures& failures);

// Draws of a render of N samples: one at each multiple of hold in the blocks
// the band computes.
uint64_t NoiseBandDraws(const NoiseBandParams& params, double endTime, int64_t N);

// One band as a render runs it.
struct NoiseBand {
  const NoiseBandParams& params;
  NoiseBandState& state;
  EnvelopeState& envelope;
  const EnvelopeSource& source;
};

// Adds both bands into block, the first before the second, each drawing its
// offsets in that order; the bits of RenderNoiseBand on each in turn.
void RenderNoiseBands(const NoiseBand& first, const NoiseBand& second, MersenneTwister& random,
                      BlockScratch& scratch, float* block, size_t size, int64_t blockStart);

// Adds the band into block.
void RenderNoiseBand(const NoiseBandParams& params, NoiseBandState& state, EnvelopeState& envelope,
                     const EnvelopeSource& source, MersenneTwister& random, BlockScratch& scratch,
                     float* block, size_t size, int64_t blockStart);

}  // namespace boomforge
