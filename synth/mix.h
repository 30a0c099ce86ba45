// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace boomforge {

// The mix of the overtone values o into the block of the other sections: a
// sum in double, stored in single precision once.

// block = block + o
void MixIntoBlock(const double* o, float* block, size_t size);

// o = block + o, left in double for the master filter, which then stores it
// with StoreInBlock.
void MixWithBlock(const float* block, double* o, size_t size);
void StoreInBlock(const double* signal, float* block, size_t size);

}  // namespace boomforge
