// SPDX-License-Identifier: MIT
#include "synth/tone.h"
#include "synth/cloned.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "synth/block_math.h"
#include "synth/engine_constants.h"
#include "synth/silent_wave.h"

namespace boomforge {

// Works out how the tone's phase increment moves over time and adds the resulting sine to each
// block. PrepareTone picks one of three sweeps and its constants; RenderTone fills in the
// increment of each sample, sums them into a phase and scales the sine by envelope and gain.
// ToneState carries the phase across blocks, so they must be rendered in order. The increments
// stay in sweepIncrement for the caller, even when the tone is off.
inline constexpr double kDegreesPerRadian = 57.29578;

namespace {

// 0, 1, 2, ...: the position k of sample j is blockStart + kOffsets[j], exact
// below 2^53, in a loop that vectorises (int64_t to double does not).
constexpr auto kOffsets = [] {
  std::array<double, kBlockLength> offsets{};
  for (size_t j = 0; j < offsets.size(); ++j) offsets[j] = static_cast<double>(j);
  return offsets;
}();

}  // namespace

ToneParams PrepareTone(const SoundParameters& p, double f1, double f2, double T,
                       RenderFailures& failures) {
  ToneParams tone;
  tone.on = Ticked(p.chkOn[kSectionTone]);
  const double level = p.sliLev[kSectionTone];
  tone.gain = level * level;
  tone.w1 = RadiansPerSample(f1);
  if (tone.w1 == 0) tone.w1 = 0.00001;  // tracking overtones divide by it
  tone.w2 = RadiansPerSample(f2);
  // Keeps the wanted end increment, since a droop sweep replaces w2 below.
  tone.w2e = tone.w2;
  tone.T = T;
  tone.startPhase = LeadingNumber(p.txtTPhase) / kDegreesPerRadian;
  if (!std::isfinite(tone.startPhase)) {
    failures.Refuse("Tone Phase \"" + p.txtTPhase + "\" is out of range");
  }
  if (p.sliTDroop != 0) {
    tone.sweep = Sweep::kDroop;
    if (T == 0) {
      failures.Refuse("a droop sweep needs a tone envelope that ends after sample 0");
      return tone;
    }
    // Exponential that reaches w2e at sample T: kd * T = -4 * 10^((droop - 20) / 30).
    const double d = std::pow(10.0, (p.sliTDroop - 20) / 30.0);
    tone.kd = -4 * d / T;
    // The curve only approaches w2, so w2 is set beyond w2e to meet w2e at T. With droop 20, w1
    // 0.1 and w2e 0.2: exp(-4) = 0.0183, w2 = 0.1 + 0.1 / 0.9817 = 0.2019, dw = -0.1019, and at T
    // 0.2019 - 0.1019 * 0.0183 = 0.2.
    tone.w2 = tone.w1 + (tone.w2e - tone.w1) / (1 - std::exp(tone.kd * T));
    tone.dw = tone.w1 - tone.w2;
  } else if (T == 0) {
    tone.sweep = Sweep::kHeld;
    if (tone.on) failures.Fail("a straight tone sweep needs a tone envelope that ends after sample 0");
  } else {
    tone.sweep = Sweep::kStraight;
    tone.dw = tone.w2 - tone.w1;
  }
  return tone;
}

BOOMFORGE_CLONED
void RenderTone(const ToneParams& params, ToneState& state, EnvelopeState& envelope,
                const EnvelopeSource& source, BlockScratch& scratch, float* block,
                double* sweepIncrement, size_t size, int64_t blockStart) {
  assert(size <= kBlockLength);  // the scratch lanes hold one block
  if (!state.on) {
    // Overtones that track the tone go on at its end increment.
    std::fill(sweepIncrement, sweepIncrement + size, params.w2e);
    return;
  }
  // Saved before the loop below advances the phase.
  state.trackingPhase = state.phase;
  const double start = static_cast<double>(blockStart);
  switch (params.sweep) {
    case Sweep::kDroop: {
      double* exponent = scratch.waveB.data();
      for (size_t j = 0; j < size; ++j) exponent[j] = (start + kOffsets[j]) * params.kd;
      ExpBlock(exponent, sweepIncrement, size);
      for (size_t j = 0; j < size; ++j) sweepIncrement[j] = params.w2 + params.dw * sweepIncrement[j];
      break;
    }
    case Sweep::kStraight:
      for (size_t j = 0; j < size; ++j) {
        sweepIncrement[j] = params.w1 + (start + kOffsets[j]) / params.T * params.dw;
      }
      break;
    case Sweep::kHeld:
      std::fill(sweepIncrement, sweepIncrement + size, 0.0);
      break;
  }
  double* phases = scratch.phaseA.data();
  double* gains = scratch.gainA.data();
  double* sines = scratch.waveA.data();
  double phase = state.phase;
  StepGains(envelope, source, false, blockStart, size, [&](size_t j, double gain) {
    gains[j] = gain;
    phase = phase + sweepIncrement[j];
    phases[j] = phase;
  });
  state.phase = phase;
  // The phase is already stored, so skipping the sine changes nothing for later blocks.
  if (!WaveAddsNothing(gains, phases, block, size)) {
    SinBlock(phases, sines, size);
    for (size_t j = 0; j < size; ++j) {
      block[j] = static_cast<float>(block[j] + params.gain * gains[j] * sines[j]);
    }
  }
  // Checked per block, so the block in which T falls is still rendered whole.
  if (static_cast<double>(blockStart + static_cast<int64_t>(size)) >= params.T) state.on = false;
}

}  // namespace boomforge
