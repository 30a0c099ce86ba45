// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/block_scratch.h"
#include "synth/envelope_eval.h"

namespace boomforge {

enum class FilterRouting { kNone, kOvertonesOnly, kMaster };

// Two one-pole low-pass stages in series, c = 10^(L - 1) from envelope 7;
// with h = 1 the result is the low-pass minus its input.
struct FilterParams {
  FilterRouting routing = FilterRouting::kNone;
  double h = 0;
};

struct FilterState {
  double s1 = 0, s2 = 0;
};

FilterParams PrepareFilter(const SoundParameters& p);

// Filters signal in place (the overtones alone, or the whole mix), stepping
// envelope 7 once per sample.
void RenderFilter(const FilterParams& params, FilterState& state, EnvelopeState& envelope,
                  const EnvelopeSource& source, BlockScratch& scratch, double* signal, size_t size,
                  int64_t blockStart);

}  // namespace boomforge
