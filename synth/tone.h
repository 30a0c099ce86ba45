#pragma once

#include <cstddef>
#include <string>

#include "synth/block_scratch.h"
#include "synth/envelope_eval.h"

namespace boomforge {

// Sine whose phase increment falls from w1 to w2e, straight or along a droop curve.
struct ToneParams {
  bool on = false;
  double gain = 0;
  double w1 = 0;   // start increment
  double w2 = 0;   // end increment, or the droop curve's asymptote
  double w2e = 0;  // end increment as entered
  double dw = 0;
  double kd = 0;   // droop exponent per sample
  double T = 0;    // EndTime of the tone envelope
  bool droop = false;
  double startPhase = 0;
};

struct ToneState {
  bool on = false;
  double phase = 0;
  double trackingPhase = 0;  // TrackingPhase of the overtones
};

// f1, f2 in Hz (tuned). False when the droop curve cannot be computed (T = 0).
bool PrepareTone(const SoundParameters& p, double f1, double f2, double T, ToneParams& tone);

// Fills sweepIncrement and adds the tone into block. False when the straight
// sweep cannot be computed (T = 0): the increments then stay 0.
bool RenderTone(const ToneParams& params, ToneState& state, EnvelopeState& envelope,
                const EnvelopeSource& source, BlockScratch& scratch, float* block,
                double* sweepIncrement, size_t size, long blockStart);

}  // namespace boomforge
