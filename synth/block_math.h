// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace boomforge {

// Each function fills out[j] from x[j] for j < size; out may be x itself, or
// must not overlap it. Written as plain loops the compiler can vectorise.

// Beyond these magnitudes (and for infinities and NaN) the library gives the
// value: std::sin, std::cos, std::exp, std::pow(10, x).
inline constexpr double kSinCosFastLimit = 1.0e6;  // |x|
inline constexpr double kExpFastLimit = 700;       // |x| of e^x, |x ln 10| of 10^x

// sin and cos within 2 units in the last place of the library value (2.5e-16
// absolute near the zeros).
void SinBlock(const double* x, double* out, size_t size);
void CosBlock(const double* x, double* out, size_t size);

// e^x within 2 units in the last place; 10^x within 2 (1 + |x ln 10|) units,
// as x ln 10 is rounded once before e^x.
void ExpBlock(const double* x, double* out, size_t size);
void Exp10Block(const double* x, double* out, size_t size);

// The instruction sets the four functions above are built for; the fastest
// that the machine runs is used. Every lane runs the same operations and
// nothing is fused, so each set gives the same bits as the baseline.
enum class InstructionSet { kBaseline, kAvx2 };

bool MachineRuns(InstructionSet set);

struct BlockFunctions {
  void (*sin)(const double*, double*, size_t);
  void (*cos)(const double*, double*, size_t);
  void (*exp)(const double*, double*, size_t);
  void (*exp10)(const double*, double*, size_t);
};

// The functions built for set (the baseline when set is not built here).
const BlockFunctions& BlockFunctionsFor(InstructionSet set);

}  // namespace boomforge
