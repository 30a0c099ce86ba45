// SPDX-License-Identifier: MIT
#include "synth/noise.h"
#include "synth/cloned.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "synth/engine_constants.h"

namespace boomforge {

NoiseParams PrepareNoise(const SoundParameters& p) {
  NoiseParams n;
  n.on = Ticked(p.chkOn[kSectionNoise]);
  const double s = p.sliNSlope;
  const double level = p.sliLev[kSectionNoise];
  const double g = level * level;
  // Below zero, a0 + b1 = 1 keeps a constant input at unit level, and the gain makes up for the
  // lost highs: s = -100 multiplies it by 6. At s = 100 the taps are 1, -2, 1, a second difference
  // that cancels a constant.
  if (s < 0) {
    n.a0 = 1 + s / 105;
    n.a1 = 0;
    n.a2 = 0;
    n.b1 = -s / 105;
    n.gain = g * (1 + s * s / 2000);
  } else {
    n.a0 = 1;
    n.a1 = -s / 50;
    n.a2 = s / 100;
    n.b1 = 0;
    n.gain = g;
  }
  return n;
}

int64_t BlocksBeforeSwitchOff(double endTime, int64_t N) {
  const int64_t blocks = N / static_cast<int64_t>(kBlockLength);
  // Written as a negation so that a NaN end time also gives all blocks, and the cast below sees no
  // value of N or more.
  if (!(endTime < static_cast<double>(N))) return blocks;
  // Block b is the last one when (b + 1) * 1200 >= endTime.
  const int64_t end = static_cast<int64_t>(std::ceil(endTime));
  const int64_t block = static_cast<int64_t>(kBlockLength);
  // Rounds up: an end of 2500 gives 3699 / 1200 = 3 blocks. An end of 0 gives 0, which the clamp
  // raises to 1.
  const int64_t computed = (end + block - 1) / block;
  return std::clamp<int64_t>(computed, 1, blocks);
}

uint64_t NoiseDraws(const NoiseParams& params, double endTime, int64_t N) {
  if (!params.on) return 0;
  // Must agree with what RenderNoise takes from the generator, which is a full block of draws even
  // when the envelope ends inside it.
  return static_cast<uint64_t>(BlocksBeforeSwitchOff(endTime, N)) * kBlockLength;
}

BOOMFORGE_CLONED
void RenderNoise(const NoiseParams& params, NoiseState& state, EnvelopeState& envelope,
                 const EnvelopeSource& source, MersenneTwister& random, BlockScratch& scratch,
                 float* block, size_t size, int64_t blockStart) {
  assert(size <= kBlockLength);  // the scratch lanes hold one block
  if (!state.on) {
    std::fill(block, block + size, 0.0f);
    return;
  }
  double* draws = scratch.phaseA.data();
  random.DrawUniforms(draws, size);
  double x0 = state.x0, x1 = state.x1, x2 = state.x2, y = state.y;
  StepGains(envelope, source, false, blockStart, size, [&](size_t j, double gain) {
    // Oldest first, or x0 would be overwritten before it moves on.
    x2 = x1;
    x1 = x0;
    x0 = 2 * draws[j] - 1;
    y = params.a0 * x0 + params.a1 * x1 + params.a2 * x2 + params.b1 * y;
    block[j] = static_cast<float>(gain * params.gain * y);
  });
  state.x0 = x0;
  state.x1 = x1;
  state.x2 = x2;
  state.y = y;
  // Tested after the block is rendered, so the first block is computed even when the end time is
  // 0.
  if (static_cast<double>(blockStart + static_cast<int64_t>(size)) >= envelope.EndTime) state.on = false;
}

}  // namespace boomforge
