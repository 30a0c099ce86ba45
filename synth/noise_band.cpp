// SPDX-License-Identifier: MIT
#include "synth/noise_band.h"
#include "synth/cloned.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "synth/block_math.h"
#include "synth/engine_constants.h"
#include "synth/noise.h"
#include "synth/random_draw.h"

namespace boomforge {

namespace {

// Spread and hold of the band's width formulas; false when they cannot be computed.
bool ComputeWidth(double w, int width, NoiseBandParams& band) {
  if (!(w >= 0) || !std::isfinite(w)) return false;  // no square root
  const double D = width;
  // The divisor is 10000 at sqrt(w) = 0.19 (about 253 Hz), smaller above.
  const double divisor = 10000 - 6600 * (std::sqrt(w) - 0.19);
  if (divisor == 0) return false;
  band.spread = D * D / divisor;
  const double holdDivisor = band.spread + 1 + w;
  if (holdDivisor == 0) return false;
  const double hold = 1 + std::floor((40 - D / 2.5) / holdDivisor);
  if (!std::isfinite(hold)) return false;
  // A negative hold renews at the same positions as its magnitude.
  const double magnitude = std::fabs(hold);
  band.hold = magnitude > 1e15 ? INT64_C(1000000000000000) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

NoiseBandParams PrepareNoiseBand(bool on, int level, double hz, int width, const std::string& box,
                                 RenderFailures& failures) {
  NoiseBandParams band;
  band.on = on;
  band.gain = static_cast<double>(level) * level;
  band.w = RadiansPerSample(hz);
  if (!ComputeWidth(band.w, width, band)) {
    failures.Refuse(box + " gives no band width");
  } else if (on && band.hold == 0) {
    failures.Fail(box + " gives no hold length");
  }
  return band;
}

uint64_t NoiseBandDraws(const NoiseBandParams& params, double endTime, int64_t N) {
  if (!params.on || params.hold <= 0) return 0;
  const int64_t samples = BlocksBeforeSwitchOff(endTime, N) * static_cast<int64_t>(kBlockLength);
  return static_cast<uint64_t>((samples + params.hold - 1) / params.hold);
}

BOOMFORGE_CLONED
void RenderNoiseBand(const NoiseBandParams& params, NoiseBandState& state, EnvelopeState& envelope,
                     const EnvelopeSource& source, MersenneTwister& random, BlockScratch& scratch,
                     float* block, size_t size, int64_t blockStart) {
  assert(size <= kBlockLength);  // the scratch lanes hold one block
  if (!state.on) return;
  double* phases = scratch.phaseA.data();
  double* disturbances = scratch.phaseB.data();
  double* gains = scratch.gainA.data();
  double* cosines = scratch.waveA.data();
  double phase = state.phase;
  double offset = state.offset;
  const int64_t hold = params.hold;
  const double w = params.w;
  // Runs of one offset: a new offset wherever k is a multiple of hold (never when hold is unusable).
  int64_t sinceDraw = hold > 0 ? blockStart % hold : 0;
  for (size_t j = 0; j < size;) {
    size_t run = size - j;
    if (hold > 0) {
      if (sinceDraw == 0) offset = DrawUniform(random) - 0.5;
      run = static_cast<size_t>(std::min(static_cast<int64_t>(run), hold - sinceDraw));
      sinceDraw = sinceDraw + static_cast<int64_t>(run) == hold ? 0 : sinceDraw + static_cast<int64_t>(run);
    }
    const double disturbance = params.spread * offset;
    std::fill(disturbances + j, disturbances + j + run, disturbance);
    j += run;
  }
  {
    StepGains(envelope, source, false, blockStart, size, [&](size_t j, double gain) {
      gains[j] = gain;
      phase = phase + w + disturbances[j];
      phases[j] = phase;
    });
  }
  CosBlock(phases, cosines, size);
  for (size_t j = 0; j < size; ++j) {
    block[j] = static_cast<float>(block[j] + cosines[j] * gains[j] * params.gain);
  }
  state.phase = phase;
  state.offset = offset;
  if (static_cast<double>(blockStart + static_cast<int64_t>(size)) >= envelope.EndTime) state.on = false;
}

}  // namespace boomforge
