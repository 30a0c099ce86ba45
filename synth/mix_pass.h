#pragma once

#include <cstddef>

#include "synth/filter.h"
#include "synth/overtones.h"
#include "synth/tone.h"

namespace boomforge {

// The envelopes the pass steps.
struct MixEnvelopes {
  EnvelopeState& a;
  EnvelopeState& b;
  EnvelopeState& filter;
  const EnvelopeSource& sourceA;
  const EnvelopeSource& sourceB;
  const EnvelopeSource& sourceFilter;
};

// One pass over the block: adds the overtones, filtered or not, or filters the whole mix.
void RenderOvertonesFilterMix(const OvertoneParams& overtones, OvertoneState& overtoneState,
                              const FilterParams& filter, FilterState& filterState,
                              ToneState& tone, const MixEnvelopes& envelopes,
                              const double* sweepIncrement, BlockScratch& scratch,
                              float* block, size_t size, long blockStart);

}  // namespace boomforge
