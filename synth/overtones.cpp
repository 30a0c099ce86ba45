// SPDX-License-Identifier: MIT
#include "synth/overtones.h"
#include "synth/cloned.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "synth/block_math.h"
#include "synth/engine_constants.h"

namespace boomforge {

OvertoneParams PrepareOvertones(const SoundParameters& p, double fA, double fB, double w1) {
  OvertoneParams o;
  o.on = Ticked(p.chkOn[kSectionOvertones]);
  const double level = p.sliLev[kSectionOvertones];
  o.Go = level * level;
  o.method = p.comOMethod;
  o.waveA = p.comOW1;
  o.waveB = p.comOW2;
  const bool toneOn = Ticked(p.chkOn[kSectionTone]);
  // Tracking needs the tone section on as well; otherwise the oscillator runs at its own fixed
  // increment.
  o.trackA = Ticked(p.chkOTrack1) && toneOn;
  o.trackB = Ticked(p.chkOTrack2) && toneOn;
  o.wA = RadiansPerSample(fA);
  o.wB = RadiansPerSample(fB);
  // A tracked increment becomes a ratio to w1, since it later multiplies the tracking phase: 0.05
  // over a w1 of 0.02 is 2.5, and a sweep step of 0.02 moves the phase by 0.05 again.
  if (o.trackA) o.wA = o.wA / w1;
  if (o.trackB) o.wB = o.wB / w1;
  const double P = p.sliOParam;
  o.p = P / 100;
  o.q = 1 - o.p;
  // P = 50 gives m = 1 and m8 = 0.125; P = 100 gives m = 8 and m8 = 1.
  o.m = P * P * P / 125000.0;
  o.m8 = o.m / 8;
  return o;
}

BOOMFORGE_CLONED
void WaveBlock(const double* x, int wave, double* out, size_t size) {
  switch (wave) {
    case kWaveSine:
      SinBlock(x, out, size);
      break;
    case kWaveSineSquared:
      for (size_t j = 0; j < size; ++j) out[j] = x[j] / 2;
      SinBlock(out, out, size);
      // The halved argument keeps the period at a full cycle despite the absolute value: x = 0
      // gives -1 and x = pi gives 1.
      for (size_t j = 0; j < size; ++j) out[j] = std::fabs(2 * out[j]) - 1;
      break;
    case kWaveTri:
      for (size_t j = 0; j < size; ++j) out[j] = TriWave(x[j]);
      break;
    case kWaveSaw:
      for (size_t j = 0; j < size; ++j) out[j] = SawWave(x[j]);
      break;
    // Any other wave number becomes a square, the sign of the sine, with 0 where the sine is
    // exactly 0.
    default:
      SinBlock(x, out, size);
      for (size_t j = 0; j < size; ++j) out[j] = out[j] > 0 ? 1.0 : (out[j] < 0 ? -1.0 : 0.0);
      break;
  }
}

BOOMFORGE_CLONED
void RenderOvertones(const OvertoneParams& params, OvertoneState& state, EnvelopeState& envA,
                     EnvelopeState& envB, const EnvelopeSource& sourceA,
                     const EnvelopeSource& sourceB, double& trackingPhase,
                     const double* sweepIncrement, BlockScratch& scratch, size_t size,
                     int64_t blockStart) {
  assert(size <= kBlockLength);  // the scratch lanes hold one block
  double* o = scratch.overtone.data();
  if (!params.on) {
    // Holds the last value; envelopes and phases stand still meanwhile.
    std::fill(o, o + size, state.o);
    return;
  }
  double* phaseA = scratch.phaseA.data();
  double* phaseB = scratch.phaseB.data();
  double* LA = scratch.gainA.data();
  double* LB = scratch.gainB.data();
  double* WA = scratch.waveA.data();
  double* WB = scratch.waveB.data();
  double tracking = trackingPhase;
  double pa = state.phaseA, pb = state.phaseB;
  // Phases and gains depend on the sample before, so they are stepped here one by one and stored;
  // the waves are then computed over whole blocks.
  StepGains(envA, sourceA, envB, sourceB, true, blockStart, size,
            [&](size_t j, double gainA, double gainB) {
              LA[j] = gainA;
              LB[j] = gainB;
              tracking = tracking + sweepIncrement[j];
              // A tracked phase is recomputed from the running sum rather than accumulated, so it
              // keeps its ratio to the tracking phase through a sweep.
              pa = params.trackA ? tracking * params.wA : pa + params.wA;
              pb = params.trackB ? tracking * params.wB : pb + params.wB;
              phaseA[j] = pa;
              phaseB[j] = pb;
            });
  trackingPhase = tracking;
  state.phaseA = pa;
  state.phaseB = pb;

  const double Go = params.Go;
  switch (params.method) {
    case kMethodAdd:
      WaveBlock(phaseA, params.waveA, WA, size);
      WaveBlock(phaseB, params.waveB, WB, size);
      for (size_t j = 0; j < size; ++j) {
        // q and p add up to 1: P = 0 leaves only A, P = 100 only B.
        o[j] = Go * (params.q * LA[j] * WA[j] + params.p * LB[j] * WB[j]);
      }
      break;
    case kMethodFreqMod:
      // B comes first because its wave shifts the phases of A. The shift goes into the scratch
      // lane after state.phaseA was saved, so it does not build up from block to block.
      WaveBlock(phaseB, params.waveB, WB, size);
      for (size_t j = 0; j < size; ++j) phaseA[j] = phaseA[j] + params.m * LB[j] * WB[j];
      WaveBlock(phaseA, params.waveA, WA, size);
      for (size_t j = 0; j < size; ++j) o[j] = Go * LA[j] * WA[j];
      break;
    case kMethodRingMod:
      WaveBlock(phaseA, params.waveA, WA, size);
      WaveBlock(phaseB, params.waveB, WB, size);
      for (size_t j = 0; j < size; ++j) {
        // m8 fades from plain A at 0 to the full product of A and B at 1.
        o[j] = Go * LA[j] * WA[j] * ((1 - params.m8) + params.m8 * LB[j] * WB[j]);
      }
      break;
    default:
      std::fill(o, o + size, state.o);
      break;
  }
  // Kept for later blocks that hold the value; an empty block has no last sample and leaves it
  // alone.
  if (size > 0) state.o = o[size - 1];
}

}  // namespace boomforge
