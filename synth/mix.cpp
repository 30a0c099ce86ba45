// SPDX-License-Identifier: MIT
#include "synth/mix.h"
#include "synth/cloned.h"

namespace boomforge {

BOOMFORGE_CLONED
void MixIntoBlock(const double* o, float* block, size_t size) {
  for (size_t j = 0; j < size; ++j) block[j] = static_cast<float>(block[j] + o[j]);
}

BOOMFORGE_CLONED
void MixWithBlock(const float* block, double* o, size_t size) {
  // The float widens to double exactly, so the master filter reads a sum that has not been rounded
  // to single; block keeps its old values until StoreInBlock.
  for (size_t j = 0; j < size; ++j) o[j] = block[j] + o[j];
}

BOOMFORGE_CLONED
void StoreInBlock(const double* signal, float* block, size_t size) {
  for (size_t j = 0; j < size; ++j) block[j] = static_cast<float>(signal[j]);
}

}  // namespace boomforge
