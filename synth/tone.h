// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/block_scratch.h"
#include "synth/envelope_eval.h"
#include "synth/render_failures.h"

namespace boomforge {

// How the phase increment moves from w1 to w2e.
enum class Sweep {
  kStraight,  // w1 + (k / T) dw
  kDroop,     // w2 + dw e^(k kd)
  kHeld,      // a straight sweep with T = 0: the increments stay 0
};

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
  Sweep sweep = Sweep::kStraight;
  double startPhase = 0;
};

struct ToneState {
  bool on = false;
  double phase = 0;
  double trackingPhase = 0;  // TrackingPhase of the overtones
};

// f1, f2 in Hz (tuned). A droop curve needs T > 0, else the render is
// refused; a straight sweep with T = 0 holds its start phase, and the render
// fails when the tone is on.
ToneParams PrepareTone(const SoundParameters& p, double f1, double f2, double T,
                       RenderFailures& failures);

// Fills sweepIncrement and adds the tone into block.
void RenderTone(const ToneParams& params, ToneState& state, EnvelopeState& envelope,
                const EnvelopeSource& source, BlockScratch& scratch, float* block,
                double* sweepIncrement, size_t size, int64_t blockStart);

}  // namespace boomforge
