#include "synth/mix_pass.h"

namespace boomforge {

void RenderOvertonesFilterMix(const OvertoneParams& overtones, OvertoneState& overtoneState,
                              const FilterParams& filter, FilterState& filterState,
                              ToneState& tone, const MixEnvelopes& envelopes,
                              const double* sweepIncrement, float* block, size_t size,
                              long blockStart) {
  for (size_t j = 0; j < size; ++j) {
    const double pos = static_cast<double>(blockStart + static_cast<long>(j));
    if (overtones.on) {
      OvertoneSample(overtones, overtoneState, envelopes.a, envelopes.b, envelopes.sourceA,
                     envelopes.sourceB, tone.trackingPhase, sweepIncrement[j], pos);
    }
    const double o = overtoneState.o;
    switch (filter.routing) {
      case FilterRouting::kOvertonesOnly: {
        const double s2 = FilterSample(filterState, envelopes.filter, envelopes.sourceFilter, o, pos);
        block[j] = static_cast<float>(block[j] + (s2 - filter.h * o));
        break;
      }
      case FilterRouting::kMaster: {
        const double x = block[j] + o;
        const double s2 = FilterSample(filterState, envelopes.filter, envelopes.sourceFilter, x, pos);
        block[j] = static_cast<float>(s2 - filter.h * x);
        break;
      }
      case FilterRouting::kNone:
        block[j] = static_cast<float>(block[j] + o);
        break;
    }
  }
}

}  // namespace boomforge
