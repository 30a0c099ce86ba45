// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace boomforge {

// Clips at +-clip and rounds to the nearest integer, ties to even. False when
// a sample is not a number (it becomes 0).
bool ConvertBlock(const float* block, int16_t* output, size_t size, int clip);

// The largest magnitude of the samples (0 for none).
int PeakMagnitude(const int16_t* samples, size_t size);

}  // namespace boomforge
