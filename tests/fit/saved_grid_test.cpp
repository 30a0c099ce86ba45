// SPDX-License-Identifier: MIT
#include "fit/saved_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/audio_input.h"
#include "fit/candidate_render.h"
#include "model/envelope.h"
#include "model/sound_file.h"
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

std::vector<float> Rendered(const Candidate& c) {
  CandidateRenderer renderer;
  std::vector<float> x;
  EXPECT_TRUE(renderer.Render(c.p, c.envelopes, x));
  return x;
}

// The target as the fit reads it: quiet ends trimmed.
std::vector<float> Target(const Candidate& c) {
  TargetAudio audio = PrepareTargetAudio(Rendered(c), 1, kFitSampleRate);
  EXPECT_TRUE(audio.ok);
  return audio.samples;
}

// Compares the tone's settings and no other section's; a test that switches on another section has
// to check that one itself.
void ExpectSameSound(const Candidate& a, const Candidate& b) {
  EXPECT_EQ(a.p.sliLev[kSectionTone], b.p.sliLev[kSectionTone]);
  EXPECT_EQ(a.p.txtTF1, b.p.txtTF1);
  EXPECT_EQ(a.p.txtTF2, b.p.txtTF2);
  EXPECT_EQ(a.p.sliTDroop, b.p.sliTDroop);
  EXPECT_EQ(a.p.txtTPhase, b.p.txtTPhase);
  const EnvelopeRow& ra = a.envelopes.Row(kEnvTone);
  const EnvelopeRow& rb = b.envelopes.Row(kEnvTone);
  // The loop below indexes both rows by the count of the first, so the counts must agree before it
  // runs.
  ASSERT_EQ(EndMarkSlot(ra), EndMarkSlot(rb));
  for (int k = 0; k < EndMarkSlot(ra); ++k) {
    EXPECT_EQ(ra[static_cast<size_t>(k)].time, rb[static_cast<size_t>(k)].time) << "point " << k;
    EXPECT_EQ(ra[static_cast<size_t>(k)].level, rb[static_cast<size_t>(k)].level) << "point " << k;
  }
}

// The saved text of every section, the master filter apart.
std::string SectionsText(const Candidate& c) {
  const std::string text = SoundFileText("", c.p, c.envelopes);
  return text.substr(text.find("[Tone]"));
}

// A start made from the target's own sound.
struct StartChange {
  const char* name;
  void (*change)(Candidate&);
};

TEST(SearchSavedGrid, RecoversAToneSampleForSampleFromLookAlikeStarts) {
  const Candidate truth = FallingTone();
  const std::vector<float> target = Target(truth);
  const StartChange cases[] = {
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
  for (const StartChange& test : cases) {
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

TEST(SearchSavedGrid, ReadsAFallingToneThroughTheLowPassFilter) {
  // The filter delays the tone and smooths its start, which a sine alone reads as a faster fall from
  // twice as high, a look-alike the solve cannot leave.
  Candidate truth = LoneTone(133, "195.30", "85.90", 67, "90.0", "0,100 2824,82 9535,52 14824,27 17207,0");
  truth.p.MasterFilter = 1;
  ParseEnvelope(truth.envelopes, kEnvFilter, "0,36 15000,27");
  const std::vector<float> target = Target(truth);
  Candidate start = truth;
  start.p.txtTF1 = "407.00";
  start.p.sliTDroop = 76;
  start.p.txtTPhase = "20.0";
  ParseEnvelope(start.envelopes, kEnvTone, "0,97 14851,25 17213,0 22341,0");
  const std::optional<GridSearchResult> found = SearchSavedGrid(start, target, 20000, 3, nullptr);
  ASSERT_TRUE(found.has_value());
  // Droop and the envelope's silent last point trade for each other, so only the samples and F1 tell.
  EXPECT_LT(found->error, 1e-6);
  EXPECT_NEAR(std::stod(found->best.p.txtTF1), 195.3, 0.5);
}

// A sine carrier barely modulated, under the low-pass filter as it closes: anything but its own values
// leaves its 16-bit rounding elsewhere, and the sidebands lie 40 dB below it.
Candidate FilteredOvertones() {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  c.p.chkOn = {0, 0, 1, 0, 0, 0};
  c.p.MasterFilter = 1;
  ParseEnvelope(c.envelopes, kEnvFilter, "0,78 30000,58");
  c.p.txtTPhase = "90.0";
  c.p.sliLev[kSectionOvertones] = 146;
  c.p.comOMethod = 1;
  c.p.comOW1 = c.p.comOW2 = 0;
  c.p.txtOF1 = "930.00";
  c.p.txtOF2 = "1299.50";
  c.p.sliOParam = 12;
  ParseEnvelope(c.envelopes, kEnvOvertoneA, "0,100 19499,94 21815,0");
  ParseEnvelope(c.envelopes, kEnvOvertoneB, "0,100 2497,62 8158,28 12998,0");
  return c;
}

TEST(SearchSavedGrid, RecoversFilteredOvertonesFromNudgedValues) {
  const Candidate truth = FilteredOvertones();
  const std::vector<float> target = Target(truth);
  const StartChange cases[] = {
      // The overtones start at the tone's phase, with the tone off too.
      {"the phase", [](Candidate& c) { c.p.txtTPhase = "85.0"; }},
      // Param sets the depth with the modulator's envelope: another Param, the same depth.
      {"Param", [](Candidate& c) { c.p.sliOParam = 10; }},
      // The Level scales the carrier's envelope, not the modulator's.
      {"the Level", [](Candidate& c) { c.p.sliLev[kSectionOvertones] = 140; }},
      // A held pitch drifts in phase over the whole sound.
      {"the carrier a twentieth of a hertz off", [](Candidate& c) { c.p.txtOF1 = "930.05"; }},
      {"the carrier 0.3 Hz off", [](Candidate& c) { c.p.txtOF1 = "930.30"; }},
      {"the filter's envelope", [](Candidate& c) { ParseEnvelope(c.envelopes, kEnvFilter, "0,75 30000,60"); }},
      // The overtone read begins under an open filter: above 100 the filter rings, and the solve stalls.
      {"the filter open", [](Candidate& c) { ParseEnvelope(c.envelopes, kEnvFilter, "0,100 21815,100"); }},
      // The filter's own line, ending inside the sound, where its level is not whole, or with points on
      // it whose levels are not whole either.
      {"the filter's line ending inside the sound",
       [](Candidate& c) { ParseEnvelope(c.envelopes, kEnvFilter, "0,78 21656,63.5627"); }},
      {"the filter's line in four points",
       [](Candidate& c) { ParseEnvelope(c.envelopes, kEnvFilter, "0,78 5005,74.6633 15421,67.7193 24455,61.6967"); }},
      // The same sound as far as the grid goes, from a Level too far off to be reached step by step.
      {"the Level 31 above with the envelope quieter",
       [](Candidate& c) {
         c.p.sliLev[kSectionOvertones] = 177;
         ParseEnvelope(c.envelopes, kEnvOvertoneA, "0,68.0367 19499,63.9545 21815,0");
       }},
      {"phase, Level and Param",
       [](Candidate& c) {
         c.p.txtTPhase = "85.0";
         c.p.sliLev[kSectionOvertones] = 140;
         c.p.sliOParam = 10;
       }},
  };
  for (const StartChange& test : cases) {
    SCOPED_TRACE(test.name);
    Candidate start = truth;
    test.change(start);
    const std::optional<GridSearchResult> found = SearchSavedGrid(start, target, 3000, 3, nullptr);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->error, 0);
    EXPECT_LE(found->used, 3000);
    // The same sound, sample for sample to its end; the filter's line may end elsewhere past it.
    EXPECT_TRUE(Rendered(found->best) == Rendered(truth));
    EXPECT_EQ(SectionsText(found->best), SectionsText(truth));
    EXPECT_EQ(found->best.p.MasterFilter, truth.p.MasterFilter);
  }
}

TEST(SearchSavedGrid, FindsTheModulatorsCourseFromEvenlySpacedPointsToBelowTheRounding) {
  const Candidate truth = FilteredOvertones();
  const std::vector<float> target = Target(truth);
  // How the overtone read starts the modulator: six points at one level, at its own Param. Its depth
  // moves the samples by about their 16-bit rounding, and it bends at 2497 and, barely, at 8158.
  Candidate start = truth;
  start.p.sliOParam = 20;
  ParseEnvelope(start.envelopes, kEnvOvertoneB, "0,30 4363,30 8726,30 13089,30 17452,30 21815,30");
  constexpr long long kBudget = 9900;
  const std::optional<GridSearchResult> found = SearchSavedGrid(start, target, kBudget, 3, nullptr);
  ASSERT_TRUE(found.has_value());
  EXPECT_LE(found->used, kBudget);
  // What the two sounds' 16-bit rounding alone leaves apart is 1.1e-9 of the energy: only below it does
  // the spectrum's quiet part match the target's.
  EXPECT_LT(found->error, 5e-10);
  const SoundParameters& p = found->best.p;
  EXPECT_EQ(p.sliLev[kSectionOvertones], 146);
  EXPECT_EQ(p.sliOParam, 12);
  EXPECT_EQ(p.txtOF1, "930.00");
  EXPECT_EQ(p.txtOF2, "1299.50");
  EXPECT_EQ(FormatEnvelope(found->best.envelopes, kEnvOvertoneA), FormatEnvelope(truth.envelopes, kEnvOvertoneA));
}

TEST(SearchSavedGrid, ReadsASteadyToneAsOvertonesUnderTheFilterWithTheirModulator) {
  const Candidate truth = FilteredOvertones();
  const std::vector<float> target = Target(truth);
  // Where the fit's spectral search got: a tone of steady pitch and a narrow band on the upper sideband.
  Candidate start = LoneTone(158, "931.15", "930.00", 23, "40.6", "0,85 20260,75 20965,42 21440,22 21732,12 21814,0");
  start.p.chkOn[kSectionBand1] = 1;
  start.p.sliLev[kSectionBand1] = 10;
  start.p.txtNF = "2228.66";
  start.p.sliNdF = 0;
  ParseEnvelope(start.envelopes, kEnvBand1, "0,94 8795,26 12384,0");
  constexpr long long kBudget = 3300, kOvertoneBudget = 9900;
  const std::optional<GridSearchResult> found = SearchSavedGrid(start, target, kBudget, 3, nullptr, kOvertoneBudget);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->overtonesRead);
  EXPECT_LE(found->used, kOvertoneBudget);
  const SoundParameters& p = found->best.p;
  EXPECT_EQ(p.chkOn, truth.p.chkOn);
  EXPECT_EQ(p.MasterFilter, 1);
  EXPECT_EQ(p.comOMethod, 1);
  EXPECT_EQ(p.txtOF1, "930.00");
  EXPECT_EQ(p.txtOF2, "1299.50");
  // The tone alone, solved, stays 3 % of the energy away.
  EXPECT_LT(found->error, 1e-5);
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
  // The second frequency, the phase and the envelope keep their true values; the start frequency,
  // the droop and the level are off.
  start.p.txtTF1 = "90.00";
  start.p.sliTDroop = 75;
  start.p.sliLev[kSectionTone] = 120;
  // The small budget matters for the thread count: if the order in which threads finish decided
  // what still fits into the budget, the results would differ there first.
  for (const long long budget : {300LL, 20000LL}) {
    SCOPED_TRACE(budget);
    const std::optional<GridSearchResult> one = SearchSavedGrid(start, target, budget, 1, nullptr);
    const std::optional<GridSearchResult> three = SearchSavedGrid(start, target, budget, 3, nullptr);
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(three.has_value());
    EXPECT_LE(one->used, budget);
    // Equal use also holds the run with three threads to the budget checked above. The error need
    // not be 0 here, just the same in both runs.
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
  // An empty result means that the start was turned down, which is not the same as a search that
  // ends with a large error.
  EXPECT_FALSE(SearchSavedGrid(noise, target, 20000, 2, nullptr).has_value());
  // 270 is half a turn from the true 90 degrees, which flips the sign of the sine. A comparison of
  // magnitudes would call it a match, so the refusal has to come from the samples.
  Candidate otherPhase = FallingTone();
  otherPhase.p.txtTPhase = "270.0";  // the same spectra, the samples turned over
  EXPECT_FALSE(SearchSavedGrid(otherPhase, target, 20000, 2, nullptr).has_value());
}

}  // namespace
}  // namespace boomforge
