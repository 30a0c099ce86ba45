// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace boomforge {

// MT19937, the numbers of std::mt19937, with the state refilled and tempered
// 624 words at a time in loops that vectorise; draws read the tempered block.
class MersenneTwister {
 public:
  static constexpr uint32_t kDefaultSeed = 5489;

  explicit MersenneTwister(uint32_t seed = kDefaultSeed);

  uint32_t operator()() {
    if (next_ == kStateSize) Refill();
    return tempered_[next_++];
  }

  // size uniform numbers in [0, 1): each one draw over 2^32.
  void DrawUniforms(double* out, size_t size);

  // Moves on by count draws, as count calls would; whole blocks are twisted
  // without tempering.
  void Discard(uint64_t count);

 private:
  static constexpr size_t kStateSize = 624;
  void Twist();
  void Refill();

  std::array<uint32_t, kStateSize> state_{};
  std::array<uint32_t, kStateSize> tempered_{};
  size_t next_ = kStateSize;
};

}  // namespace boomforge
