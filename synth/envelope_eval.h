// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/engine_state.h"

namespace boomforge {

inline constexpr double kFarTime = 442000;     // ramp without a following breakpoint
inline constexpr double kFrozenTime = 999999;  // finished overtone envelope

// The breakpoints of one envelope as a render reads them.
struct EnvelopeSource {
  const EnvelopeRow* row = nullptr;
  int endMark = 0;       // slot of the terminator entry, at most 18
  double stretch = 1.0;  // StretchFactor
};

EnvelopeSource MakeEnvelopeSource(const EnvelopeRow& row, double stretch);

// First slot whose time is negative; slot 18 when none is.
int TerminatorSlot(const EnvelopeRow& row);

// Sets EndTime of envelopes 1..6 and gives the number of samples of a render
// at state.StretchFactor: a whole multiple of 1200, at least 2400.
int64_t RenderLength(const SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state);

// NextTime = 0 and PointIndex = 0 for envelopes 1..7.
void ResetEnvelopes(EngineState& state);

// Loads the ramp that starts at pos. A ramp that would start at the terminator
// holds gain 0 for good.
void AdvanceEnvelope(EnvelopeState& e, const EnvelopeSource& source, double pos);

// Once per computed sample, before Gain is read (envelopes 1, 2, 5, 6, 7).
inline void StepEnvelope(EnvelopeState& e, const EnvelopeSource& source, double pos) {
  if (pos < e.NextTime) {
    e.Gain = e.Gain + e.Increment;
  } else {
    AdvanceEnvelope(e, source, pos);
  }
}

// Overtone envelopes 3 and 4: finished at the first ramp change at or after EndTime.
inline void StepOvertoneEnvelope(EnvelopeState& e, const EnvelopeSource& source, double pos) {
  if (pos < e.NextTime) {
    e.Gain = e.Gain + e.Increment;
  } else if (pos >= e.EndTime) {
    e.Gain = 0;
    e.Increment = 0;
    e.NextTime = kFrozenTime;
  } else {
    AdvanceEnvelope(e, source, pos);
  }
}

// The gain of every sample of the block [blockStart, blockStart + size) into
// gains, stepped exactly as StepEnvelope / StepOvertoneEnvelope step it, but
// in plain loops over the runs between ramp changes.
void EnvelopeGains(EnvelopeState& e, const EnvelopeSource& source, int64_t blockStart,
                   double* gains, size_t size);
void OvertoneEnvelopeGains(EnvelopeState& e, const EnvelopeSource& source, int64_t blockStart,
                           double* gains, size_t size);

}  // namespace boomforge
