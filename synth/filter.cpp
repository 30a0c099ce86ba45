#include "synth/filter.h"

#include "synth/engine_constants.h"

namespace boomforge {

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

}  // namespace boomforge
