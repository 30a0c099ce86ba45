// SPDX-License-Identifier: MIT
#include "synth/mersenne_twister.h"

#include <algorithm>
#include <bit>

#include "synth/cloned.h"

namespace boomforge {
namespace {

constexpr size_t kWords = 624;  // the state
constexpr size_t kShift = 397;  // the middle word
constexpr uint32_t kMatrix = 0x9908b0df;
constexpr uint32_t kUpper = 0x80000000;
constexpr uint32_t kLower = 0x7fffffff;
constexpr double kTwo52 = 4503599627370496.0;
constexpr uint64_t kTwo52Bits = UINT64_C(0x4330000000000000);  // the bits of 2^52

inline uint32_t TwistWord(uint32_t word, uint32_t nextWord, uint32_t middleWord) {
  const uint32_t y = (word & kUpper) | (nextWord & kLower);
  return middleWord ^ (y >> 1) ^ ((0 - (y & 1)) & kMatrix);
}

// Built for AVX2 too: a kit run skips most of its draws by twisting alone.
BOOMFORGE_CLONED void TwistState(uint32_t* mt) {
  // In three runs, so that no run reads a word it writes closer than 227 words back.
  for (size_t i = 0; i < kWords - kShift; ++i) mt[i] = TwistWord(mt[i], mt[i + 1], mt[i + kShift]);
  for (size_t i = kWords - kShift; i < kWords - 1; ++i) {
    mt[i] = TwistWord(mt[i], mt[i + 1], mt[i + kShift - kWords]);
  }
  mt[kWords - 1] = TwistWord(mt[kWords - 1], mt[0], mt[kShift - 1]);
}

}  // namespace

MersenneTwister::MersenneTwister(uint32_t seed) {
  state_[0] = seed;
  for (size_t i = 1; i < kStateSize; ++i) {
    const uint32_t previous = state_[i - 1];
    state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
  }
}

void MersenneTwister::Twist() {
  static_assert(kStateSize == kWords);
  TwistState(state_.data());
}

void MersenneTwister::Refill() {
  Twist();
  for (size_t i = 0; i < kStateSize; ++i) {
    uint32_t z = state_[i];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    z ^= z >> 18;
    tempered_[i] = z;
  }
  next_ = 0;
}

void MersenneTwister::DrawUniforms(double* out, size_t size) {
  while (size > 0) {
    if (next_ == kStateSize) Refill();
    const size_t count = std::min(size, kStateSize - next_);
    const uint32_t* words = tempered_.data() + next_;
    for (size_t j = 0; j < count; ++j) {
      // The word as a double in a form that vectorises: 2^52 + word is exact, and so is taking 2^52 off.
      const double word = std::bit_cast<double>(kTwo52Bits | words[j]) - kTwo52;
      out[j] = word / 4294967296.0;
    }
    next_ += count;
    out += count;
    size -= count;
  }
}

void MersenneTwister::Discard(uint64_t count) {
  while (count > 0) {
    if (next_ == kStateSize) {
      if (count >= kStateSize) {
        Twist();  // tempered_ is stale, but next_ makes the next draw refill
        count -= kStateSize;
        continue;
      }
      Refill();
    }
    const size_t step = static_cast<size_t>(std::min<uint64_t>(count, kStateSize - next_));
    next_ += step;
    count -= step;
  }
}

}  // namespace boomforge
