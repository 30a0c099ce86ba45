// SPDX-License-Identifier: MIT
#include "synth/block_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

// On x86-64 the loops are also built for AVX2 (four lanes instead of two).
#if defined(__x86_64__) && defined(__GNUC__)
#define BOOMFORGE_AVX2_BUILD 1
#else
#define BOOMFORGE_AVX2_BUILD 0
#endif

namespace boomforge {
namespace {

// pi/2 in two parts: the first has 33 bits, so n * kPio2Hi is exact for n < 2^20.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kInvPio2 = 6.36619772367581382433e-01;
constexpr double kRoundShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer

// Minimax polynomials of sin and cos on [-pi/4, pi/4] (the classic fdlibm kernels).
constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                 S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                 S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                 C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                 C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

inline double KernelSin(double r) {
  const double z = r * r;
  const double w = z * z;
  const double p = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  return r + z * r * (S1 + z * p);
}

inline double KernelCos(double r) {
  const double z = r * r;
  const double w = z * z;
  const double p = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  const double v = 1.0 - hz;
  return v + (((1.0 - v) - hz) + z * p);
}

// sin(x + quarter * pi/2) for |x| < kSinCosFastLimit. The quadrant n +
// quarter is read from the low bits of the rounding sum (|n| < 2^51, so they
// hold n in two's complement); cos or sin and the sign are chosen by bit
// masks without branches, so that the loop vectorises on any x86-64. In odd
// quadrants the value is cos(r); in even ones sin(r) + 0, as adding the
// other polynomial times 0 gives.
inline double FastSin(double x, uint64_t quarter) {
  const double t = x * kInvPio2 + kRoundShift;
  const double n = t - kRoundShift;
  const double r = (x - n * kPio2Hi) - n * kPio2Lo;
  const double s = KernelSin(r) + 0.0;
  const double c = KernelCos(r);
  const uint64_t quadrant = std::bit_cast<uint64_t>(t) + quarter;
  const uint64_t odd = 0 - (quadrant & 1);
  const uint64_t v = (std::bit_cast<uint64_t>(c) & odd) | (std::bit_cast<uint64_t>(s) & ~odd);
  return std::bit_cast<double>(v ^ ((quadrant & 2) << 62));  // quadrants 2 and 3 are negative
}

// ln 2 in two parts (the first with 32 bits) and the rational kernel of e^r on [-ln2/2, ln2/2].
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kLn10 = 2.30258509299404568402e+00;
constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                 P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                 P5 = 4.13813679705723846039e-08;

inline double FastExp(double x) {
  const double t = x * kInvLn2 + kRoundShift;
  const double n = t - kRoundShift;
  const double r = (x - n * kLn2Hi) - n * kLn2Lo;
  const double z = r * r;
  const double c = r - z * (P1 + z * (P2 + z * (P3 + z * (P4 + z * P5))));
  const double er = 1.0 - ((r * c) / (c - 2.0) - r);
  // er * 2^n: n added to the exponent field, in wrapping unsigned arithmetic (|n| < 1011 here)
  const uint64_t n64 = std::bit_cast<uint64_t>(t) - std::bit_cast<uint64_t>(kRoundShift);
  return std::bit_cast<double>(std::bit_cast<uint64_t>(er) + (n64 << 52));
}

// Each block function is the fast kernel in every element, or, in the rare
// blocks with an element beyond the kernel's range, the library function in
// those elements and the kernel in the others: each element is computed once.
// The range is checked first, as out may be x itself.
template <typename Fast, typename Library>
[[gnu::always_inline]] inline void KernelBlock(const double* x, double* out, size_t size,
                                               double scale, double limit, Fast fast,
                                               Library library) {
  uint64_t outside = 0;
  for (size_t j = 0; j < size; ++j) {
    outside |= static_cast<uint64_t>(!(std::fabs(x[j] * scale) < limit));
  }
  if (outside == 0) {
    for (size_t j = 0; j < size; ++j) out[j] = fast(x[j] * scale);
    return;
  }
  for (size_t j = 0; j < size; ++j) {
    const double v = x[j];
    const double y = v * scale;
    out[j] = std::fabs(y) < limit ? fast(y) : library(v);
  }
}

[[gnu::always_inline]] inline void Exp(const double* x, double* out, size_t size) {
  KernelBlock(x, out, size, 1.0, kExpFastLimit, FastExp, [](double v) { return std::exp(v); });
}
[[gnu::always_inline]] inline void Exp10(const double* x, double* out, size_t size) {
  KernelBlock(x, out, size, kLn10, kExpFastLimit, FastExp, [](double v) { return std::pow(10.0, v); });
}
[[gnu::always_inline]] inline void Sin(const double* x, double* out, size_t size) {
  KernelBlock(x, out, size, 1.0, kSinCosFastLimit, [](double v) { return FastSin(v, 0); },
              [](double v) { return std::sin(v); });
}
[[gnu::always_inline]] inline void Cos(const double* x, double* out, size_t size) {
  KernelBlock(x, out, size, 1.0, kSinCosFastLimit, [](double v) { return FastSin(v, 1); },
              [](double v) { return std::cos(v); });
}

void SinBaseline(const double* x, double* out, size_t size) { Sin(x, out, size); }
void CosBaseline(const double* x, double* out, size_t size) { Cos(x, out, size); }
void ExpBaseline(const double* x, double* out, size_t size) { Exp(x, out, size); }
void Exp10Baseline(const double* x, double* out, size_t size) { Exp10(x, out, size); }

#if BOOMFORGE_AVX2_BUILD
__attribute__((target("avx2"))) void SinAvx2(const double* x, double* out, size_t size) {
  Sin(x, out, size);
}
__attribute__((target("avx2"))) void CosAvx2(const double* x, double* out, size_t size) {
  Cos(x, out, size);
}
__attribute__((target("avx2"))) void ExpAvx2(const double* x, double* out, size_t size) {
  Exp(x, out, size);
}
__attribute__((target("avx2"))) void Exp10Avx2(const double* x, double* out, size_t size) {
  Exp10(x, out, size);
}
#endif

constexpr BlockFunctions kBaselineFunctions{SinBaseline, CosBaseline, ExpBaseline, Exp10Baseline};
#if BOOMFORGE_AVX2_BUILD
constexpr BlockFunctions kAvx2Functions{SinAvx2, CosAvx2, ExpAvx2, Exp10Avx2};
#endif

const BlockFunctions& Chosen() {
  static const BlockFunctions& chosen = BlockFunctionsFor(
      MachineRuns(InstructionSet::kAvx2) ? InstructionSet::kAvx2 : InstructionSet::kBaseline);
  return chosen;
}

}  // namespace

bool MachineRuns(InstructionSet set) {
  switch (set) {
    case InstructionSet::kBaseline:
      return true;
    case InstructionSet::kAvx2:
#if BOOMFORGE_AVX2_BUILD
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

const BlockFunctions& BlockFunctionsFor(InstructionSet set) {
#if BOOMFORGE_AVX2_BUILD
  if (set == InstructionSet::kAvx2) return kAvx2Functions;
#endif
  (void)set;
  return kBaselineFunctions;
}

void SinBlock(const double* x, double* out, size_t size) { Chosen().sin(x, out, size); }
void CosBlock(const double* x, double* out, size_t size) { Chosen().cos(x, out, size); }
void ExpBlock(const double* x, double* out, size_t size) { Chosen().exp(x, out, size); }
void Exp10Block(const double* x, double* out, size_t size) { Chosen().exp10(x, out, size); }

}  // namespace boomforge
