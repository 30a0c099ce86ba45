// SPDX-License-Identifier: MIT
#include "synth/mersenne_twister.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace boomforge {
namespace {

// Runs MersenneTwister in step with std::mt19937 and requires equal output for single draws, block
// draws and skips. Both engines in a pair must consume the same count of words, or the later
// comparisons lose their meaning.
TEST(MersenneTwister, GivesTheNumbersOfTheStandardEngine) {
  for (uint32_t seed : {MersenneTwister::kDefaultSeed, 0u, 1u, 0xffffffffu}) {
    MersenneTwister ours(seed);
    std::mt19937 standard(seed);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(ours(), standard()) << "seed " << seed << " draw " << i;
  }
  EXPECT_EQ(MersenneTwister()(), std::mt19937()());
}

TEST(MersenneTwister, BlockDrawsContinueTheSameSequenceAcrossRefills) {
  MersenneTwister ours;
  std::mt19937 standard;
  // sizes that end inside, exactly at and beyond a refill of 624 words
  for (size_t size : {size_t{1}, size_t{1200}, size_t{47}, size_t{624}, size_t{0}, size_t{3000}}) {
    std::vector<double> drawn(size);
    ours.DrawUniforms(drawn.data(), size);
    for (size_t j = 0; j < size; ++j) {
      // Dividing a 32-bit word by 2^32 is exact in double, so strict equality is fair.
      ASSERT_EQ(drawn[j], static_cast<double>(standard()) / 4294967296.0) << "size " << size << " draw " << j;
    }
    // Shows that the block consumed exactly size words, none for size 0, and moves both engines
    // one word on before the next block.
    ASSERT_EQ(ours(), standard()) << "after size " << size;
  }
}

TEST(MersenneTwister, DiscardGoesOnAsThatManyDrawsWould) {
  // Within a block, to its end, across one and many blocks, from any position.
  for (const uint64_t drawnBefore : {0u, 1u, 623u, 624u, 1000u}) {
    for (const uint64_t skipped : {0u, 1u, 623u, 624u, 625u, 1248u, 5000u, 100003u}) {
      MersenneTwister ours;
      std::mt19937 standard;
      for (uint64_t i = 0; i < drawnBefore; ++i) ours();
      standard.discard(drawnBefore + skipped);
      ours.Discard(skipped);
      // 1300 draws are more than two blocks of 624, so the state behind the current position is
      // checked too.
      for (int i = 0; i < 1300; ++i) {
        ASSERT_EQ(ours(), standard()) << drawnBefore << " then " << skipped << ", draw " << i;
      }
    }
  }
}

}  // namespace
}  // namespace boomforge
