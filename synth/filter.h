// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "synth/block_scratch.h"
#include "synth/engine_constants.h"
#include "synth/envelope_eval.h"

namespace boomforge {

enum class FilterRouting { kNone, kOvertonesOnly, kMaster };

// Two one-pole low-pass stages in series, c = 10^(L - 1) from envelope 7;
// with h = 1 the result is the low-pass minus its input.
struct FilterParams {
  FilterRouting routing = FilterRouting::kNone;
  double h = 0;
  int64_t length = 0;  // samples of the render
};

struct FilterState {
  double s1 = 0, s2 = 0;
  // L - 1 of each sample of the block starting at levelStart: the filter
  // steps envelope 7 one block ahead, inside the loop of the block before,
  // so that its additions run beside the filter's own.
  std::array<double, kBlockLength> level;
  int64_t levelStart = -1;
};

FilterParams PrepareFilter(const SoundParameters& p);

// Filters signal in place (the overtones alone, or the whole mix), stepping
// envelope 7 once per sample of the render, in order: the samples of the next
// whole block within params.length are stepped during this one.
void RenderFilter(const FilterParams& params, FilterState& state, EnvelopeState& envelope,
                  const EnvelopeSource& source, BlockScratch& scratch, double* signal, size_t size,
                  int64_t blockStart);

}  // namespace boomforge
