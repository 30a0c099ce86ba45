// SPDX-License-Identifier: MIT
#include "fit/structure_starts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fit/candidate_render.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {
namespace {

// Renders sounds from known settings and checks that the analyses under test recover those
// settings from the samples alone. A test fills the parameters and envelopes of a Rendered,
// starting from all sections off, and only then calls Samples(), which renders what they hold at
// that moment. The samples go through DistanceMeter to FindSidebands, or straight to
// GuessDistortion. Both analyses must also return nothing for sounds that lack the structure they
// look for.
struct Rendered {
  SoundParameters p;
  EnvelopeTable envelopes;
  Rendered() {
    SetStartupEnvelopes(envelopes);
    p.chkOn = {0, 0, 0, 0, 0, 0};
  }
  std::vector<float> Samples() {
    CandidateRenderer renderer;
    std::vector<float> x;
    EXPECT_TRUE(renderer.Render(p, envelopes, x));
    return x;
  }
};

Rendered Overtones(int method, int wave1, int wave2, const char* f1, const char* f2) {
  Rendered r;
  r.p.chkOn[kSectionOvertones] = 1;
  r.p.comOMethod = method;
  r.p.comOW1 = wave1;
  r.p.comOW2 = wave2;
  r.p.txtOF1 = f1;
  r.p.txtOF2 = f2;
  r.p.sliOParam = 55;
  ParseEnvelope(r.envelopes, kEnvOvertoneA, "0,100 30000,60 40000,0");
  ParseEnvelope(r.envelopes, kEnvOvertoneB, "0,100 40000,30");
  return r;
}

TEST(FindSidebands, FindsAModulationsCarrierAndSpacingButNotAHarmonicSeriesOrNoise) {
  for (const int wave : {0, 1}) {
    SCOPED_TRACE("modulator wave " + std::to_string(wave));
    Spectra s;
    {
      std::vector<float> x = Overtones(1, 0, wave, "1853.9", "343.7").Samples();
      DistanceMeter meter;
      s = meter.Analyse(x.data(), x.size());
    }
    const std::optional<Sidebands> found = FindSidebands(s);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->carrierHz, 1853.9, 5);
    EXPECT_NEAR(found->spacingHz, 343.7, 5);
    EXPECT_GT(found->strength, 0);
  }
  Rendered noise;
  noise.p.chkOn[kSectionNoise] = 1;
  // With carrier 600 and modulator 200 the sidebands fall on 400, 800, 1000 and so on, all
  // multiples of 200, so they cannot be told from a harmonic series. In the positive case 1853.9
  // is about 5.39 times 343.7, so its sidebands form no such series.
  for (Rendered r : {Overtones(0, 4, 3, "220", "440"), Overtones(1, 0, 0, "600", "200"), noise}) {
    const std::vector<float> x = r.Samples();
    DistanceMeter meter;
    const std::optional<Sidebands> found = FindSidebands(meter.Analyse(x.data(), x.size()));
    EXPECT_FALSE(found.has_value()) << r.p.txtOF1 << ": carrier " << found->carrierHz << ", spacing " << found->spacingHz;
  }
}

TEST(GuessDistortion, ReadsTheRateTheGridAndTheClipFromTheSamples) {
  const struct {
    int bits, clipping, rate;
  } cases[] = {{2, 13, 3}, {0, 30, 0}, {3, 6, 5}, {1, 20, 1}, {0, 0, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE("bits " + std::to_string(c.bits) + ", clipping " + std::to_string(c.clipping) + ", rate " +
                 std::to_string(c.rate));
    Rendered r;
    r.p.chkOn = {1, 0, 0, 0, 1, 1};
    r.p.sliLev = {154, 60, 100, 100, 121};
    r.p.txtTF1 = "41.1";
    r.p.txtTF2 = "27.8";
    r.p.sliTDroop = 98;
    r.p.txtNF2 = "3873";
    r.p.sliNdF2 = 32;
    r.p.comDB = c.bits;
    r.p.sliDist = c.clipping;
    r.p.comDF = c.rate;
    ParseEnvelope(r.envelopes, kEnvTone, "0,100 812,87 4426,64 6958,0");
    ParseEnvelope(r.envelopes, kEnvBand2, "0,100 860,72 1729,64 6888,18 10591,0");
    const std::optional<DistortionGuess> guess = GuessDistortion(r.Samples());
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->rate, c.rate);
    // The cases with clipping 0 and 6 are held to the rate alone.
    if (c.clipping >= 10) {
      EXPECT_EQ(guess->clipLevel, 154);
      // Several pairs of bits and clipping may explain the same samples, so the true pair only has
      // to be among them.
      const auto& pairs = guess->bitsAndClipping;
      EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair{c.bits, c.clipping}), pairs.end());
    }
    SoundParameters p;
    WithDistortion(*guess, p);
    EXPECT_EQ(p.chkOn[kSectionDistortion], 1);
    EXPECT_EQ(p.comDF, c.rate);
  }
  // Neither a clean sound nor a 16-bit noise.
  Rendered clean;
  clean.p.chkOn = {1, 1, 0, 0, 0, 0};
  EXPECT_FALSE(GuessDistortion(clean.Samples()).has_value());
  std::vector<float> noise(20000);
  uint32_t state = 1;
  for (float& v : noise) {
    state = state * 1664525u + 1013904223u;
    // The shift leaves 15 bits, 0 to 32767, so the values run from -0.5 to just under 0.5 in steps
    // of 1/32768. The first state, 1015568748, gives 7748, then -8636, then about -0.264.
    v = static_cast<float>(static_cast<int>(state >> 17) - 16384) / 32768.0f;
  }
  EXPECT_FALSE(GuessDistortion(noise).has_value());
}

}  // namespace
}  // namespace boomforge
