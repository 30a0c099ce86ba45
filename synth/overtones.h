// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/block_scratch.h"
#include "synth/envelope_eval.h"
#include "synth/wave_shape.h"

namespace boomforge {

enum OvertoneMethod : int { kMethodAdd = 0, kMethodFreqMod = 1, kMethodRingMod = 2 };

// Oscillators A (carrier) and B (modulator), combined by one method.
struct OvertoneParams {
  bool on = false;
  double Go = 0;
  int method = kMethodAdd;
  int waveA = 0, waveB = 0;
  bool trackA = false, trackB = false;
  double wA = 0, wB = 0;  // increments, or ratios to the tone's w1 when tracking
  double p = 0.5, q = 0.5;
  double m = 1;           // phase-modulation depth, P^3 / 50^3
  double m8 = 0.125;      // ring-modulation depth, m / 8
};

struct OvertoneState {
  double phaseA = 0, phaseB = 0;
  double o = 0;  // the overtone value, kept between samples
};

// fA, fB in Hz (tuned); w1 is the tone's start increment.
OvertoneParams PrepareOvertones(const SoundParameters& p, double fA, double fB, double w1);

// The overtone value o of each sample of the block into scratch.overtone:
// steps envelopes 3 and 4, advances the phases and TrackingPhase. o keeps its
// last value when no method is chosen, and stays 0 when the section is off.
void RenderOvertones(const OvertoneParams& params, OvertoneState& state, EnvelopeState& envA,
                     EnvelopeState& envB, const EnvelopeSource& sourceA,
                     const EnvelopeSource& sourceB, double& trackingPhase,
                     const double* sweepIncrement, BlockScratch& scratch, size_t size,
                     int64_t blockStart);

// The wave (list position of comOW1 / comOW2) of every element of x; any
// other number is Square.
void WaveBlock(const double* x, int wave, double* out, size_t size);

}  // namespace boomforge
