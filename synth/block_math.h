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
