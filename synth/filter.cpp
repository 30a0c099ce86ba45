// SPDX-License-Identifier: MIT
#include "synth/filter.h"
#include "synth/cloned.h"

#include <cassert>

#include "synth/block_math.h"
#include "synth/engine_constants.h"

namespace boomforge {

// Runs a signal block in place through two one-pole low-pass stages in series, whose shared
// coefficient follows an envelope; with h at 1 the input is subtracted from the result. While
// filtering one full block, RenderFilter already steps the envelope for the next and keeps those
// levels in the state, so blocks must come in order.
FilterParams PrepareFilter(const SoundParameters& p) {
  FilterParams f;
  if (Ticked(p.MasterFilter)) {
    f.routing = FilterRouting::kMaster;
  } else if (Ticked(p.chkOFilter)) {
    f.routing = FilterRouting::kOvertonesOnly;
  }
  f.h = Ticked(p.chkHPF) ? 1.0 : 0.0;
  return f;
}

BOOMFORGE_CLONED
void RenderFilter(const FilterParams& params, FilterState& state, EnvelopeState& envelope,
                  const EnvelopeSource& source, BlockScratch& scratch, double* signal, size_t size,
                  int64_t blockStart) {
  assert(size <= kBlockLength);  // the scratch lanes hold one block
  double* level = state.level.data();
  double* c = scratch.coefficient.data();
  // Levels prepared by the previous call are used as they are; stepping the envelope again would
  // advance it twice.
  if (state.levelStart != blockStart) {
    StepGains(envelope, source, false, blockStart, size,
              [&](size_t j, double gain) { level[j] = gain - 1; });
  }
  state.levelStart = -1;
  // Must run before the loop below refills level for the next block. A gain of 1 gives c = 1,
  // which passes the input through; a gain of 0 gives 0.1.
  Exp10Block(level, c, size);
  double s1 = state.s1, s2 = state.s2;
  const double h = params.h;
  const auto sample = [&](size_t j) {
    const double x = signal[j];
    const double d = 1 - c[j];
    s1 = d * s1 + c[j] * x;
    s2 = d * s2 + c[j] * s1;
    signal[j] = s2 - h * x;
  };
  const int64_t next = blockStart + static_cast<int64_t>(size);
  // Looks ahead only when the next block lies wholly within the render, so the envelope is not
  // stepped past its end.
  if (size == kBlockLength && next + static_cast<int64_t>(kBlockLength) <= params.length) {
    StepGains(envelope, source, false, next, size, [&](size_t j, double gain) {
      level[j] = gain - 1;
      sample(j);
    });
    state.levelStart = next;
  } else {
    for (size_t j = 0; j < size; ++j) sample(j);
  }
  state.s1 = s1;
  state.s2 = s2;
}

}  // namespace boomforge
