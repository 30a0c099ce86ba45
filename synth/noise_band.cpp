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
#include "synth/silent_wave.h"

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

namespace {

// The phase disturbance of each sample of the block: a new offset drawn
// wherever k is a multiple of hold (never when hold is unusable).
void Disturbances(const NoiseBandParams& params, NoiseBandState& state, MersenneTwister& random,
                  double* disturbances, size_t size, int64_t blockStart) {
  const int64_t hold = params.hold;
  double offset = state.offset;
  int64_t sinceDraw = hold > 0 ? blockStart % hold : 0;
  for (size_t j = 0; j < size;) {
    size_t run = size - j;
    if (hold > 0) {
      if (sinceDraw == 0) offset = DrawUniform(random) - 0.5;
      run = static_cast<size_t>(std::min(static_cast<int64_t>(run), hold - sinceDraw));
      sinceDraw = sinceDraw + static_cast<int64_t>(run) == hold ? 0 : sinceDraw + static_cast<int64_t>(run);
    }
    std::fill(disturbances + j, disturbances + j + run, params.spread * offset);
    j += run;
  }
  state.offset = offset;
}

// cos(phase) * gain * G into block; skipped where it would add nothing.
void AddBand(const NoiseBandParams& params, const double* gains, const double* phases,
             double* cosines, float* block, size_t size) {
  if (WaveAddsNothing(gains, phases, block, size)) return;
  CosBlock(phases, cosines, size);
  for (size_t j = 0; j < size; ++j) {
    block[j] = static_cast<float>(block[j] + cosines[j] * gains[j] * params.gain);
  }
}

void SwitchOffAtEnd(NoiseBandState& state, const EnvelopeState& envelope, size_t size,
                    int64_t blockStart) {
  if (static_cast<double>(blockStart + static_cast<int64_t>(size)) >= envelope.EndTime) state.on = false;
}

}  // namespace

BOOMFORGE_CLONED
void RenderNoiseBand(const NoiseBandParams& params, NoiseBandState& state, EnvelopeState& envelope,
                     const EnvelopeSource& source, MersenneTwister& random, BlockScratch& scratch,
                     float* block, size_t size, int64_t blockStart) {
  assert(size <= kBlockLength);  // the scratch lanes hold one block
  if (!state.on) return;
  double* phases = scratch.phaseA.data();
  double* gains = scratch.gainA.data();
  double* disturbances = scratch.waveA.data();
  double* cosines = scratch.waveA.data();  // once the disturbances are used
  Disturbances(params, state, random, disturbances, size, blockStart);
  double phase = state.phase;
  const double w = params.w;
  StepGains(envelope, source, false, blockStart, size, [&](size_t j, double gain) {
    gains[j] = gain;
    phase = phase + w + disturbances[j];
    phases[j] = phase;
  });
  state.phase = phase;
  AddBand(params, gains, phases, cosines, block, size);
  SwitchOffAtEnd(state, envelope, size, blockStart);
}

BOOMFORGE_CLONED
void RenderNoiseBands(const NoiseBand& first, const NoiseBand& second, MersenneTwister& random,
                      BlockScratch& scratch, float* block, size_t size, int64_t blockStart) {
  assert(size <= kBlockLength);  // the scratch lanes hold one block
  if (!first.state.on || !second.state.on) {
    RenderNoiseBand(first.params, first.state, first.envelope, first.source, random, scratch, block,
                    size, blockStart);
    RenderNoiseBand(second.params, second.state, second.envelope, second.source, random, scratch,
                    block, size, blockStart);
    return;
  }
  // Both bands on: their phases run side by side in one loop, each band
  // drawing its offsets in turn as the bands one after the other do.
  double* phases1 = scratch.phaseA.data();
  double* phases2 = scratch.phaseB.data();
  double* gains1 = scratch.gainA.data();
  double* gains2 = scratch.gainB.data();
  double* disturbances1 = scratch.waveA.data();
  double* disturbances2 = scratch.waveB.data();
  double* cosines1 = scratch.waveA.data();  // once the disturbances are used
  double* cosines2 = scratch.waveB.data();
  Disturbances(first.params, first.state, random, disturbances1, size, blockStart);
  Disturbances(second.params, second.state, random, disturbances2, size, blockStart);
  double phase1 = first.state.phase, phase2 = second.state.phase;
  const double w1 = first.params.w, w2 = second.params.w;
  StepGains(first.envelope, first.source, second.envelope, second.source, false, blockStart, size,
            [&](size_t j, double gain1, double gain2) {
              gains1[j] = gain1;
              gains2[j] = gain2;
              phase1 = phase1 + w1 + disturbances1[j];
              phase2 = phase2 + w2 + disturbances2[j];
              phases1[j] = phase1;
              phases2[j] = phase2;
            });
  first.state.phase = phase1;
  second.state.phase = phase2;
  if (AllZero(gains1, size) || AllZero(gains2, size)) {
    // A band that may add nothing is checked on the block as it stands before it.
    AddBand(first.params, gains1, phases1, cosines1, block, size);
    AddBand(second.params, gains2, phases2, cosines2, block, size);
  } else {
    CosBlock(phases1, cosines1, size);
    CosBlock(phases2, cosines2, size);
    const double gain1 = first.params.gain, gain2 = second.params.gain;
    for (size_t j = 0; j < size; ++j) {
      const float mixed = static_cast<float>(block[j] + cosines1[j] * gains1[j] * gain1);
      block[j] = static_cast<float>(mixed + cosines2[j] * gains2[j] * gain2);
    }
  }
  SwitchOffAtEnd(first.state, first.envelope, size, blockStart);
  SwitchOffAtEnd(second.state, second.envelope, size, blockStart);
}

}  // namespace boomforge
