// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>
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

// How many samples from start on lie before next, at most cap; start < next.
inline size_t RampRun(double next, int64_t start, size_t cap) {
  // start + cap and ceil(next) below it are whole numbers below 2^53, so exact.
  if (next >= static_cast<double>(start) + static_cast<double>(cap)) return cap;
  return static_cast<size_t>(static_cast<int64_t>(std::ceil(next)) - start);
}

// Calls sample(j, gain) for each sample j of the block [blockStart,
// blockStart + size) with the gain that StepEnvelope (with overtone,
// StepOvertoneEnvelope) gives it, in loops over the runs between ramp changes:
// a stage runs its own sample loop inside, so that the ramp's additions run
// beside its work. The run's gain is a local, so that it stays in a register.
template <typename Sample>
[[gnu::always_inline]] inline void StepGains(EnvelopeState& e, const EnvelopeSource& source,
                                             bool overtone, int64_t blockStart, size_t size,
                                             Sample sample) {
  size_t j = 0;
  while (j < size) {
    const int64_t start = blockStart + static_cast<int64_t>(j);
    const double pos = static_cast<double>(start);
    if (!(pos < e.NextTime)) {
      if (overtone) {
        StepOvertoneEnvelope(e, source, pos);
      } else {
        StepEnvelope(e, source, pos);
      }
      sample(j++, e.Gain);
      continue;
    }
    const size_t end = j + RampRun(e.NextTime, start, size - j);
    double gain = e.Gain;
    const double increment = e.Increment;
    for (; j < end; ++j) {
      gain = gain + increment;
      sample(j, gain);
    }
    e.Gain = gain;
  }
}

// The same for two envelopes stepped alike: sample(j, gainA, gainB).
template <typename Sample>
[[gnu::always_inline]] inline void StepGains(EnvelopeState& a, const EnvelopeSource& sourceA,
                                             EnvelopeState& b, const EnvelopeSource& sourceB,
                                             bool overtone, int64_t blockStart, size_t size,
                                             Sample sample) {
  size_t j = 0;
  while (j < size) {
    const int64_t start = blockStart + static_cast<int64_t>(j);
    const double pos = static_cast<double>(start);
    if (!(pos < a.NextTime) || !(pos < b.NextTime)) {
      if (overtone) {
        StepOvertoneEnvelope(a, sourceA, pos);
        StepOvertoneEnvelope(b, sourceB, pos);
      } else {
        StepEnvelope(a, sourceA, pos);
        StepEnvelope(b, sourceB, pos);
      }
      sample(j++, a.Gain, b.Gain);
      continue;
    }
    const size_t end = j + std::min(RampRun(a.NextTime, start, size - j),
                                    RampRun(b.NextTime, start, size - j));
    double gainA = a.Gain, gainB = b.Gain;
    const double incrementA = a.Increment, incrementB = b.Increment;
    for (; j < end; ++j) {
      gainA = gainA + incrementA;
      gainB = gainB + incrementB;
      sample(j, gainA, gainB);
    }
    a.Gain = gainA;
    b.Gain = gainB;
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
