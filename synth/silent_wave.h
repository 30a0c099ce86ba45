// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace boomforge {

// Whether adding wave(phases[j]) * gains[j] * G (in either order of the
// products) to each float of block gives block back bit for bit, for any
// finite G: every gain is +0 or -0, every phase is finite (so is a sine or
// cosine of it, and the term is a zero of either sign), and no float of the
// block is -0 or not a number (the only floats that adding a zero changes).
// A stage may then skip its wave and its mix; its phases still advance.
bool WaveAddsNothing(const double* gains, const double* phases, const float* block, size_t size);

// Whether every value is +0 or -0.
bool AllZero(const double* values, size_t size);

}  // namespace boomforge
