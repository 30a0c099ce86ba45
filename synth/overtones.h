#pragma once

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

// One sample of the overtones: steps envelopes 3 and 4, advances the phases
// and updates state.o.
inline void OvertoneSample(const OvertoneParams& params, OvertoneState& state, EnvelopeState& envA,
                           EnvelopeState& envB, const EnvelopeSource& sourceA,
                           const EnvelopeSource& sourceB, double& trackingPhase,
                           double sweepIncrement, double pos) {
  StepOvertoneEnvelope(envA, sourceA, pos);
  StepOvertoneEnvelope(envB, sourceB, pos);
  trackingPhase = trackingPhase + sweepIncrement;
  state.phaseA = params.trackA ? trackingPhase * params.wA : state.phaseA + params.wA;
  state.phaseB = params.trackB ? trackingPhase * params.wB : state.phaseB + params.wB;
  const double LA = envA.Gain;
  const double LB = envB.Gain;
  switch (params.method) {
    case kMethodAdd:
      state.o = params.Go * (params.q * LA * WaveShape(state.phaseA, params.waveA) +
                             params.p * LB * WaveShape(state.phaseB, params.waveB));
      break;
    case kMethodFreqMod:
      state.o = params.Go * LA *
                WaveShape(state.phaseA + params.m * LB * WaveShape(state.phaseB, params.waveB),
                          params.waveA);
      break;
    case kMethodRingMod:
      state.o = params.Go * LA * WaveShape(state.phaseA, params.waveA) *
                ((1 - params.m8) + params.m8 * LB * WaveShape(state.phaseB, params.waveB));
      break;
    default:
      break;  // no method chosen: o keeps its value
  }
}

}  // namespace boomforge
