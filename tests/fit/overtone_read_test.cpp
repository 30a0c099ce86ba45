// SPDX-License-Identifier: MIT
#include "fit/overtone_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/audio_input.h"
#include "fit/candidate_render.h"
#include "fit/structure_starts.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/overtones.h"

namespace boomforge {
namespace {

struct Case {
  int method, wave1, wave2;
  const char *f1, *f2;
  int param;
  bool bandAndFilter;  // a noise band beside them, and the low-pass filter over all
  double carrierHz, modulatorHz;
};

Candidate Overtones(const Case& c) {
  Candidate s;
  SetStartupEnvelopes(s.envelopes);
  s.p.chkOn = {0, 0, 1, c.bandAndFilter ? 1 : 0, 0, 0};
  s.p.sliLev[kSectionOvertones] = 90;
  s.p.comOMethod = c.method;
  s.p.comOW1 = c.wave1;
  s.p.comOW2 = c.wave2;
  s.p.txtOF1 = c.f1;
  s.p.txtOF2 = c.f2;
  s.p.sliOParam = c.param;
  ParseEnvelope(s.envelopes, kEnvOvertoneA, "0,100 5392,46 14517,0");
  ParseEnvelope(s.envelopes, kEnvOvertoneB, "0,100 1693,27 8129,11 19416,0");
  if (c.bandAndFilter) {
    s.p.sliLev[kSectionBand1] = 95;
    s.p.txtNF = "6904.9";
    s.p.sliNdF = 20;
    ParseEnvelope(s.envelopes, kEnvBand1, "0,100 10342,92 13887,12 23507,8 25699,0");
    s.p.MasterFilter = 1;
    ParseEnvelope(s.envelopes, kEnvFilter, "0,99 30000,63");
  }
  return s;
}

std::vector<float> Target(const Candidate& c) {
  CandidateRenderer renderer;
  std::vector<float> x;
  EXPECT_TRUE(renderer.Render(c.p, c.envelopes, x));
  TargetAudio audio = PrepareTargetAudio(x, 1, kFitSampleRate);
  EXPECT_TRUE(audio.ok);
  return audio.samples;
}

// The waves with odd harmonics alone, a modulation's sidebands and a ring's: each read from the
// peaks as the renderer makes them, the depth near enough for the search to start from.
TEST(OvertonesAtThePeaks, ReadsTheCarrierTheModulatorTheirWavesAndTheMethod) {
  const Case cases[] = {
      {kMethodFreqMod, kWaveSquare, kWaveSquare, "515.0", "603.8", 44, true, 515.0, 603.8},
      {kMethodRingMod, kWaveSquare, kWaveSquare, "532.0", "432.5", 79, false, 532.0, 432.5},
      {kMethodFreqMod, kWaveTri, kWaveSine, "410.0", "263.0", 40, false, 410.0, 263.0},
      {kMethodRingMod, kWaveSaw, kWaveSine, "301.0", "712.0", 70, false, 301.0, 712.0},
      {kMethodAdd, kWaveSquare, kWaveSaw, "440.0", "1187.0", 50, false, 440.0, 1187.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("method ") + std::to_string(c.method) + ", waves " + std::to_string(c.wave1) + " " +
                 std::to_string(c.wave2) + ", " + c.f1 + " / " + c.f2);
    const std::vector<float> x = Target(Overtones(c));
    DistanceMeter meter;
    const Spectra s = meter.Analyse(x.data(), x.size());
    const std::optional<StartSound> read = OvertonesAtThePeaks(s, Analyse(s, x), Rms(x));
    ASSERT_TRUE(read.has_value());
    const SoundParameters& p = read->p;
    EXPECT_EQ(p.chkOn[kSectionOvertones], 1);
    EXPECT_EQ(p.comOMethod, c.method);
    EXPECT_EQ(p.comOW1, c.wave1);
    EXPECT_EQ(p.comOW2, c.wave2);
    EXPECT_NEAR(std::stod(p.txtOF1), c.carrierHz, 1.0);
    EXPECT_NEAR(std::stod(p.txtOF2), c.modulatorHz, 1.0);
    // The read's depth lies below the truth's, as the modulator's envelope falls.
    EXPECT_NEAR(p.sliOParam, c.param, 20);
    // Nearer the target than the start that screens the overtones with guessed values.
    const std::vector<StartSound> starts = AnalysisStarts(Analyse(s, x));
    CandidateRenderer renderer;
    std::vector<float> samples;
    ASSERT_TRUE(renderer.Render(p, read->envelopes, samples));
    const double readDistance = meter.SearchDistance(s, samples.data(), samples.size());
    for (StartSound start : starts) {
      if (start.p.chkOn[kSectionOvertones] != 1) continue;
      MatchLoudness(start, Rms(x), renderer);
      ASSERT_TRUE(renderer.Render(start.p, start.envelopes, samples));
      EXPECT_LT(readDistance, meter.SearchDistance(s, samples.data(), samples.size())) << start.name;
    }
  }
}

// No harmonic series of a wave other than the sine, or none with partials beside it: a modulation of
// sines (which the sideband starts read), a square alone, a falling tone, a noise.
TEST(OvertonesAtThePeaks, ReadsNothingWithoutAWavesHarmonicsAndPartialsBesideThem) {
  Candidate sines = Overtones({kMethodFreqMod, kWaveSine, kWaveSine, "1853.9", "343.7", 55, false, 0, 0});
  Candidate square = Overtones({kMethodAdd, kWaveSquare, kWaveSaw, "440.0", "1187.0", 0, false, 0, 0});
  Candidate tone;
  SetStartupEnvelopes(tone.envelopes);
  tone.p.chkOn = {1, 0, 0, 0, 0, 0};
  Candidate noise = tone;
  noise.p.chkOn = {0, 1, 0, 0, 0, 0};
  for (const Candidate& c : {sines, square, tone, noise}) {
    const std::vector<float> x = Target(c);
    DistanceMeter meter;
    const Spectra s = meter.Analyse(x.data(), x.size());
    const std::optional<StartSound> read = OvertonesAtThePeaks(s, Analyse(s, x), Rms(x));
    EXPECT_FALSE(read.has_value()) << "sections " << c.p.chkOn[0] << c.p.chkOn[1] << c.p.chkOn[2] << ": method "
                                   << read->p.comOMethod << ", " << read->p.txtOF1 << " / " << read->p.txtOF2;
  }
}

// The read is one more structure to screen wherever it fires, also where a start has its structure
// already (the starts screen a ring of two squares): apart, on a share and first steps of its own.
TEST(AddOvertonesAtThePeaks, AddsTheReadBesideAStartOfTheSameStructure) {
  const Case cases[] = {
      {kMethodFreqMod, kWaveSquare, kWaveSquare, "515.0", "603.8", 44, true, 0, 0},
      {kMethodRingMod, kWaveSaw, kWaveSine, "301.0", "712.0", 70, false, 0, 0},
      {kMethodRingMod, kWaveSquare, kWaveSquare, "532.0", "432.5", 79, false, 0, 0},
  };
  bool alike = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f1) + " / " + c.f2);
    const std::vector<float> x = Target(Overtones(c));
    DistanceMeter meter;
    const Spectra s = meter.Analyse(x.data(), x.size());
    const Shape shape = Analyse(s, x);
    std::vector<StartSound> starts = AnalysisStarts(shape);
    const size_t before = starts.size();
    for (const StartSound& start : starts) {
      const SoundParameters& p = start.p;
      alike = alike || (p.chkOn[kSectionOvertones] == 1 && p.comOMethod == c.method && p.comOW1 == c.wave1 &&
                        p.comOW2 == c.wave2);
    }
    AddOvertonesAtThePeaks(starts, s, shape, Rms(x));
    ASSERT_EQ(starts.size(), before + 1);
    EXPECT_EQ(starts.back().p.comOMethod, c.method);
    EXPECT_EQ(starts.back().p.comOW1, c.wave1);
    EXPECT_EQ(starts.back().p.comOW2, c.wave2);
    EXPECT_TRUE(starts.back().apart);
  }
  EXPECT_TRUE(alike) << "no case has a start of its structure";
}

}  // namespace
}  // namespace boomforge
