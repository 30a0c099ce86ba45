#include "synth/sample_conversion.h"

#include <cmath>

namespace boomforge {

bool ConvertBlock(const float* block, int16_t* output, size_t size, int clip) {
  bool ok = true;
  const double c = clip;
  for (size_t j = 0; j < size; ++j) {
    const double s = block[j];
    if (s > c) {
      output[j] = static_cast<int16_t>(clip);
    } else if (s < -c) {
      output[j] = static_cast<int16_t>(-clip);
    } else if (s == s) {
      output[j] = static_cast<int16_t>(std::nearbyint(s));
    } else {
      output[j] = 0;
      ok = false;
    }
  }
  return ok;
}

}  // namespace boomforge
