#pragma once

#include <cstddef>

namespace boomforge {

// sin and cos of every element of x, within about one unit in the last place
// of the library functions; written as plain loops the compiler can vectorise.
// Elements beyond the range of the fast reduction go through std::sin / std::cos.
void SinBlock(const double* x, double* out, size_t size);
void CosBlock(const double* x, double* out, size_t size);

// e^x and 10^x of every element, within a few units in the last place.
void ExpBlock(const double* x, double* out, size_t size);
void Exp10Block(const double* x, double* out, size_t size);

}  // namespace boomforge
