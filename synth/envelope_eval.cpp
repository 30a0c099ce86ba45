// SPDX-License-Identifier: MIT
#include "synth/envelope_eval.h"
#include "synth/cloned.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "synth/engine_constants.h"

namespace boomforge {

// Turns envelope breakpoints into a gain for each sample and derives the render length from the
// last breakpoints. The terminator slot bounds what is read from a row. ResetEnvelopes starts a
// render, then AdvanceEnvelope loads a ramp whenever the position reaches NextTime, and the block
// functions add its increment in between. EnvelopeState carries the ramp across blocks, so blocks
// must be evaluated in order.
int TerminatorSlot(const EnvelopeRow& row) {
  for (int i = 0; i < kEnvelopeSlots - 1; ++i) {
    if (row[static_cast<size_t>(i)].time < 0) return i;
  }
  return kEnvelopeSlots - 1;
}

EnvelopeSource MakeEnvelopeSource(const EnvelopeRow& row, double stretch) {
  return EnvelopeSource{&row, TerminatorSlot(row), stretch};
}

int64_t RenderLength(const SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state) {
  double maxT = 0;
  for (int i = 1; i <= 6; ++i) {
    const EnvelopeRow& row = envelopes.Row(i);
    const int end = TerminatorSlot(row);
    // An envelope without breakpoints ends at 0.
    const double endTime = end > 0 ? std::floor(row[static_cast<size_t>(end - 1)].time) : 0.0;
    // Stored even for an envelope not in use, which only the maximum below leaves out.
    state.envelopes[static_cast<size_t>(i)].EndTime = endTime;
    if (EnvelopeInUse(p, i) && endTime > maxT) maxT = endTime;
  }
  maxT = maxT * state.StretchFactor;
  const double blocks = std::floor(maxT / static_cast<double>(kBlockLength));
  // Beyond what a WAV file can describe; the render refuses such a length.
  if (!(blocks < 1e12)) return INT64_MAX;
  // At stretch 1, a last breakpoint at 5000 gives 4 whole blocks, so 2400 + 4800 = 7200 samples.
  return kMinimumLength + static_cast<int64_t>(kBlockLength) * static_cast<int64_t>(blocks);
}

// NextTime 0 makes the first sample, at position 0, load a ramp, which overwrites the old Gain and
// Increment.
void ResetEnvelopes(EngineState& state) {
  for (int i = 1; i <= kEnvelopeCount; ++i) {
    state.envelopes[static_cast<size_t>(i)].NextTime = 0;
    state.envelopes[static_cast<size_t>(i)].PointIndex = 0;
  }
}

void AdvanceEnvelope(EnvelopeState& e, const EnvelopeSource& source, double pos) {
  const int k = e.PointIndex;
  if (k < 0 || k >= source.endMark) {
    e.Gain = 0;
    e.Increment = 0;
    e.NextTime = std::numeric_limits<double>::infinity();
    return;
  }
  const EnvelopePoint& from = (*source.row)[static_cast<size_t>(k)];
  const bool last = k + 1 >= source.endMark;
  // Within the row even for the last breakpoint, as k + 1 is then the terminator's slot.
  const EnvelopePoint& to = (*source.row)[static_cast<size_t>(k + 1)];
  e.NextTime = last ? kFarTime * source.stretch : to.time * source.stretch;
  e.Gain = from.level / 100;
  const double target = last ? 0.0 : to.level / 100;
  double span = e.NextTime - pos;
  // Breakpoints at the same time would otherwise divide by zero.
  if (span < 1) span = 1;
  // From level 100 at 0 to level 50 at 500, unstretched, this is (0.5 - 1) / 500 = -0.001 per
  // sample.
  e.Increment = (target - e.Gain) / span;
  e.PointIndex = k + 1;
}

BOOMFORGE_CLONED
void EnvelopeGains(EnvelopeState& e, const EnvelopeSource& source, int64_t blockStart,
                   double* gains, size_t size) {
  StepGains(e, source, false, blockStart, size, [&](size_t j, double gain) { gains[j] = gain; });
}

BOOMFORGE_CLONED
void OvertoneEnvelopeGains(EnvelopeState& e, const EnvelopeSource& source, int64_t blockStart,
                           double* gains, size_t size) {
  StepGains(e, source, true, blockStart, size, [&](size_t j, double gain) { gains[j] = gain; });
}

}  // namespace boomforge
