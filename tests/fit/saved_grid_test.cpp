// SPDX-License-Identifier: MIT
#include "fit/saved_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/audio_input.h"
#include "fit/candidate_render.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {
namespace {

Candidate LoneTone(int level, const char* f1, const char* f2, int droop, const char* phase, const char* envelope) {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  c.p.chkOn = {1, 0, 0, 0, 0, 0};
  c.p.sliLev[kSectionTone] = level;
  c.p.txtTF1 = f1;
  c.p.txtTF2 = f2;
  c.p.sliTDroop = droop;
  c.p.txtTPhase = phase;
  ParseEnvelope(c.envelopes, kEnvTone, envelope);
  return c;
}

// A lone tone falling within its first hundred samples: above ~1.6 kHz its spectrum is only the
// 16-bit rounding, which no other saved sound matches.
Candidate FallingTone() { return LoneTone(114, "63.70", "46.40", 69, "90.0", "0,100 1102,36 2414,36 6597,21 8261,0"); }

// The target as the fit reads it: quiet ends trimmed.
std::vector<float> Target(const Candidate& c) {
  CandidateRenderer renderer;
  std::vector<float> x;
  EXPECT_TRUE(renderer.Render(c.p, c.envelopes, x));
  TargetAudio audio = PrepareTargetAudio(x, 1, kFitSampleRate);
  EXPECT_TRUE(audio.ok);
  return audio.samples;
}

void ExpectSameSound(const Candidate& a, const Candidate& b) {
  EXPECT_EQ(a.p.sliLev[kSectionTone], b.p.sliLev[kSectionTone]);
  EXPECT_EQ(a.p.txtTF1, b.p.txtTF1);
  EXPECT_EQ(a.p.txtTF2, b.p.txtTF2);
  EXPECT_EQ(a.p.sliTDroop, b.p.sliTDroop);
  EXPECT_EQ(a.p.txtTPhase, b.p.txtTPhase);
  const EnvelopeRow& ra = a.envelopes.Row(kEnvTone);
  const EnvelopeRow& rb = b.envelopes.Row(kEnvTone);
  ASSERT_EQ(EndMarkSlot(ra), EndMarkSlot(rb));
  for (int k = 0; k < EndMarkSlot(ra); ++k) {
    EXPECT_EQ(ra[static_cast<size_t>(k)].time, rb[static_cast<size_t>(k)].time) << "point " << k;
    EXPECT_EQ(ra[static_cast<size_t>(k)].level, rb[static_cast<size_t>(k)].level) << "point " << k;
  }
}

TEST(SearchSavedGrid, RecoversAToneSampleForSampleFromLookAlikeStarts) {
  const Candidate truth = FallingTone();
  const std::vector<float> target = Target(truth);
  struct Case {
    const char* name;
    void (*change)(Candidate&);
  };
  const Case cases[] = {
      // What the spectral search reached: a fast fall from far above with the phase made up for, a
      // louder Level with lower envelope levels, an envelope with points of its own.
      {"another fall and more points",
       [](Candidate& c) {
         c.p.sliLev[kSectionTone] = 119;
         c.p.txtTF1 = "462.11";
         c.p.txtTF2 = "46.84";
         c.p.sliTDroop = 79;
         c.p.txtTPhase = "5.9";
         ParseEnvelope(c.envelopes, kEnvTone, "0,97 238,84 682,35 2966,30 6963,17 7831,6 8221,1 8221,0");
       }},
      {"a rising sweep, a quiet noise beside it",
       [](Candidate& c) {
         c.p.sliLev[kSectionTone] = 112;
         c.p.txtTF1 = "35.81";
         c.p.txtTF2 = "46.65";
         c.p.sliTDroop = 57;
         c.p.txtTPhase = "104.0";
         ParseEnvelope(c.envelopes, kEnvTone, "0,99 252,90 651,47 3074,35 6973,17 7877,5 8221,1 8221,0");
         c.p.chkOn[kSectionNoise] = 1;
         c.p.sliLev[kSectionNoise] = 20;
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Candidate start = truth;
    test.change(start);
    const std::optional<GridSearchResult> found = SearchSavedGrid(start, target, 20000, 3, nullptr);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->error, 0);
    EXPECT_LE(found->used, 20000);
    EXPECT_EQ(found->best.p.chkOn[kSectionNoise], 0);
    ExpectSameSound(found->best, truth);
  }
}

TEST(SearchSavedGrid, StepsOnTheGridWhenItsReadsTakeMostOfItsBudgetAndGoesOnFromThere) {
  // A slow tone whose fall ends where its envelope does, after the target's trimmed end.
  const Candidate truth = LoneTone(150, "216.00", "114.00", 57, "0.0", "0,100 27934,63 44272,0");
  const std::vector<float> target = Target(truth);
  // Where the fit's spectral search got: another F1 and Droop, an envelope of many points that ends
  // at the trimmed end. Reading the sweep and the envelope under each other takes most of a budget.
  Candidate from =
      LoneTone(151, "197.59", "114.00", 55, "24.4", "0,99 28671,61 35080,37 39808,17 42919,5 44216,2 44229,0");
  constexpr long long kBudget = 1627;
  std::optional<GridSearchResult> found;
  for (int pass = 0; pass < 3 && (!found || found->error > 0); ++pass) {
    SCOPED_TRACE(pass);
    found = SearchSavedGrid(from, target, kBudget, 2, nullptr);
    ASSERT_TRUE(found.has_value());
    EXPECT_LE(found->used, kBudget);
    EXPECT_FALSE(found->best.p == from.p && found->best.envelopes == from.envelopes);
    from = found->best;
  }
  EXPECT_EQ(found->error, 0);
  ExpectSameSound(found->best, truth);
}

TEST(SearchSavedGrid, GivesTheSameSoundOnAnyThreadCountAndKeepsToItsBudget) {
  const Candidate truth = FallingTone();
  const std::vector<float> target = Target(truth);
  Candidate start = truth;
  start.p.txtTF1 = "90.00";
  start.p.sliTDroop = 75;
  start.p.sliLev[kSectionTone] = 120;
  for (const long long budget : {300LL, 20000LL}) {
    SCOPED_TRACE(budget);
    const std::optional<GridSearchResult> one = SearchSavedGrid(start, target, budget, 1, nullptr);
    const std::optional<GridSearchResult> three = SearchSavedGrid(start, target, budget, 3, nullptr);
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(three.has_value());
    EXPECT_LE(one->used, budget);
    EXPECT_EQ(one->used, three->used);
    EXPECT_EQ(one->error, three->error);
    ExpectSameSound(one->best, three->best);
  }
}

TEST(SearchSavedGrid, LeavesAStartWhoseSamplesAreAnotherSounds) {
  const std::vector<float> target = Target(FallingTone());
  Candidate noise;
  SetStartupEnvelopes(noise.envelopes);
  noise.p.chkOn = {0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SearchSavedGrid(noise, target, 20000, 2, nullptr).has_value());
  Candidate otherPhase = FallingTone();
  otherPhase.p.txtTPhase = "270.0";  // the same spectra, the samples turned over
  EXPECT_FALSE(SearchSavedGrid(otherPhase, target, 20000, 2, nullptr).has_value());
}

}  // namespace
}  // namespace boomforge
