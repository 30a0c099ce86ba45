/*
 * Adds one block of overtones to what the other sections left in block, with the low-pass filter
 * on the overtones alone, on the whole sum, or on nothing. The overtone values wait in
 * scratch.overtone until the last loop reads them, so nothing between may write there. Both filter
 * stages carry their values over from block to block, so blocks must come in order.
 */
#include "synth/mix_pass.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "synth/block_math.h"
#include "synth/engine_constants.h"

namespace boomforge {

void RenderOvertonesFilterMix(const OvertoneParams& overtones, OvertoneState& overtoneState,
                              const FilterParams& filter, FilterState& filterState,
                              ToneState& tone, const MixEnvelopes& envelopes,
                              const double* sweepIncrement, BlockScratch& scratch,
                              float* block, size_t size, long blockStart) {
  size = std::min(size, kBlockLength);  // the local buffers hold one block
  double* o = scratch.overtone.data();
  if (overtones.on) {
    RenderOvertones(overtones, overtoneState, envelopes.a, envelopes.b, envelopes.sourceA,
                    envelopes.sourceB, tone.trackingPhase, sweepIncrement, scratch, size,
                    blockStart);
  } else {
    // With the overtones off, their last value is held as a constant and still goes through the
    // filter.
    std::fill(o, o + size, overtoneState.o);
  }
  if (filter.routing == FilterRouting::kNone) {
    for (size_t j = 0; j < size; ++j) block[j] = static_cast<float>(block[j] + o[j]);
    return;
  }

  // c = 10^(L - 1) from envelope 7.
  double* c = scratch.coefficient.data();
  EnvelopeGains(envelopes.filter, envelopes.sourceFilter, blockStart, c, size);
  // L = 1 gives c = 1, which passes the input straight through; L = 0 gives c = 0.1.
  for (size_t j = 0; j < size; ++j) c[j] = c[j] - 1;
  Exp10Block(c, c, size);

  double s1 = filterState.s1, s2 = filterState.s2;
  const double h = filter.h;
  if (filter.routing == FilterRouting::kOvertonesOnly) {
    for (size_t j = 0; j < size; ++j) {
      const double d = 1 - c[j];
      s1 = d * s1 + c[j] * o[j];
      // The second stage takes the s1 just updated, so the series adds no extra sample of delay.
      s2 = d * s2 + c[j] * s1;
      block[j] = static_cast<float>(block[j] + (s2 - h * o[j]));
    }
  } else {
    for (size_t j = 0; j < size; ++j) {
      const double x = block[j] + o[j];
      const double d = 1 - c[j];
      s1 = d * s1 + c[j] * x;
      s2 = d * s2 + c[j] * s1;
      block[j] = static_cast<float>(s2 - h * x);
    }
  }
  filterState.s1 = s1;
  filterState.s2 = s2;
}

}  // namespace boomforge
