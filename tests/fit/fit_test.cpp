// SPDX-License-Identifier: MIT
#include "fit/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "fit/audio_input.h"
#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "fit/factory_presets.h"
#include "fit/sound_encoding.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/render.h"

namespace boomforge {
namespace {

struct Sound {
  SoundParameters p;
  EnvelopeTable envelopes;
};

// A sound none of the presets is: a snare of a lightly falling tone under a long burst of noise.
Sound Hidden() {
  Sound s;
  SetStartupEnvelopes(s.envelopes);
  s.p.txtTF1 = "190";
  s.p.txtTF2 = "150";
  s.p.sliTDroop = 20;
  s.p.sliLev = {120, 140, 128, 128, 128};
  s.p.sliNSlope = 20;
  ParseEnvelope(s.envelopes, kEnvTone, "0,100 600,60 3000,20 6000,0");
  ParseEnvelope(s.envelopes, kEnvNoise, "0,100 800,50 4000,20 9000,0");
  return s;
}

long long FactoryPresetCount() { return static_cast<long long>(FactoryPresets().size()); }

std::vector<float> Render(const Sound& s) {
  CandidateRenderer renderer;
  std::vector<float> samples;
  EXPECT_TRUE(renderer.Render(s.p, s.envelopes, samples));
  return samples;
}

TEST(FitSound, RecoversAnEngineSoundWellWithinTheStartUpSoundsDistance) {
  const std::vector<float> target = Render(Hidden());
  Sound startUp;
  SetStartupEnvelopes(startUp.envelopes);
  const double startUpDistance = SpectralDistance(target, Render(startUp));

  FitOptions options;
  options.seconds = 1.5;
  std::vector<double> progress;
  options.progress = [&](double best) { progress.push_back(best); };
  const FitResult result = FitSound(target, options);

  EXPECT_LE(result.distance, 0.2 * startUpDistance) << "start-up sound: " << startUpDistance;
  EXPECT_LE(result.distance, result.presetDistance);
  EXPECT_FALSE(result.cancelled);
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_LT(progress[i], progress[i - 1]);
  // The result renders to exactly the distance reported.
  EXPECT_EQ(SpectralDistance(target, Render({result.p, result.envelopes})), result.distance);
}

TEST(FitSound, GivesTheSameSoundWithAnyNumberOfThreadsAndDependsOnTheSeed) {
  const std::vector<float> target = Render(Hidden());
  FitOptions options;
  options.seconds = 0.5;
  options.jobs = 1;
  const FitResult one = FitSound(target, options);
  options.jobs = 3;
  const FitResult three = FitSound(target, options);
  EXPECT_EQ(one.p, three.p);
  EXPECT_EQ(one.envelopes, three.envelopes);
  EXPECT_EQ(one.distance, three.distance);
  EXPECT_EQ(one.candidates, three.candidates);
  options.seed = 2;
  const FitResult other = FitSound(target, options);
  EXPECT_NE(other.distance, one.distance);
}

TEST(FitSound, CancelledKeepsTheBestSoundFoundSoFar) {
  const std::vector<float> target = Render(Hidden());
  const std::atomic<bool> cancel{true};
  FitOptions options;
  options.cancel = &cancel;
  const FitResult result = FitSound(target, options);
  EXPECT_TRUE(result.cancelled);
  // Only the presets were measured; one of them is the result.
  EXPECT_GE(result.distance, result.presetDistance);
  EXPECT_EQ(result.candidates, static_cast<long long>(2 * (1 + FactoryPresetCount())));
  EXPECT_EQ(SpectralDistance(target, Render({result.p, result.envelopes})), result.distance);
}

TEST(FitSound, StartsFromAGivenSound) {
  const Sound hidden = Hidden();
  const std::vector<float> target = Render(hidden);
  FitOptions options;
  options.seconds = 0.5;
  options.from.emplace(hidden.p, hidden.envelopes);
  const FitResult result = FitSound(target, options);
  // The start itself is among the first candidates, and it is the target.
  EXPECT_EQ(result.distance, 0.0);
}

TEST(FitSound, FromAFewStepsAwayComesIntoTheNarrowPitAroundTheSound) {
  // D is a narrow pit around a sound's own values: a few levels or degrees off already count for
  // much. The polish of the saved values, step by smallest step, leads down into it.
  const Sound hidden = Hidden();
  const std::vector<float> target = Render(hidden);
  Sound near = hidden;
  near.p.sliLev = {116, 143, 128, 128, 128};
  near.p.txtTPhase = "20";
  near.envelopes.Row(kEnvNoise)[1].level = 48;
  const double start = SpectralDistance(target, Render(near));
  FitOptions options;
  options.seconds = 2;
  options.from.emplace(near.p, near.envelopes);
  const FitResult result = FitSound(target, options);
  EXPECT_LT(result.distance, 0.02 * start) << start;
  EXPECT_EQ(result.p.sliLev[1], hidden.p.sliLev[1]);
  EXPECT_EQ(result.envelopes.Row(kEnvNoise), hidden.envelopes.Row(kEnvNoise));
}

// A falling tone and a high band, as the program reads the WAV it renders: its silent tail cut.
std::vector<float> ToneAndBand() {
  Sound s;
  SetStartupEnvelopes(s.envelopes);
  s.p.chkOn = {1, 0, 0, 1, 0, 0};
  s.p.sliLev[kSectionTone] = 163;
  s.p.txtTF1 = "116.2";
  s.p.txtTF2 = "90.6";
  s.p.sliTDroop = 46;
  s.p.txtTPhase = "90";
  ParseEnvelope(s.envelopes, kEnvTone, "0,100 9940,93 12006,34 23084,6 27237,0");
  s.p.sliLev[kSectionBand1] = 97;
  s.p.txtNF = "4513.0";
  s.p.sliNdF = 21;
  ParseEnvelope(s.envelopes, kEnvBand1, "0,100 1254,45 14675,10 27648,9 40342,0");
  return PrepareTargetAudio(Render(s), 1, 44100).samples;
}

TEST(FitSound, RefinesAStructureNearlyAsNearAsTheBestThatLeadsOnToTheTarget) {
  // On this seed the fine search's best is noise and two bands, one of them narrow at the tone's
  // pitch, whose samples are nothing like the target's; the tone and the band follow it closely, and
  // only their samples lead the grid search on to the target.
  const std::vector<float> target = ToneAndBand();
  FitOptions options;
  options.seconds = 8;
  options.seed = 3;
  const FitResult result = FitSound(target, options);
  EXPECT_LE(result.distance, 0.2 * result.presetDistance) << result.presetDistance;
  EXPECT_EQ(result.p.chkOn[kSectionTone], 1);
}

TEST(FitSound, ProgressNeverStandsNearFullWhileTheGridSearchesStillRun) {
  // The grid searches take more than the budget leaves; the progress makes room for them before
  // they begin. It reports every half percent of the budget or so, so the reports stand for the work:
  // near full, only its last percent or so (where the steps shrink to the rest of the work).
  const std::vector<float> target = ToneAndBand();
  FitOptions options;
  options.seconds = 4;
  std::vector<double> shares;
  std::mutex mutex;
  options.advance = [&](double done) {
    std::lock_guard lock(mutex);
    shares.push_back(done);
  };
  FitSound(target, options);
  ASSERT_GE(shares.size(), 100u);
  const auto nearFull = std::count_if(shares.begin(), shares.end(), [](double share) { return share >= 0.99; });
  EXPECT_LE(nearFull, static_cast<long>(shares.size() / 25)) << "of " << shares.size() << " reports";
}

TEST(SoundEncoding, DecodesItsOwnValuesToTheSameSound) {
  Sound s = Hidden();
  s.p.chkOn = {1, 1, 1, 1, 1, 1};
  NormaliseSound(s.p, s.envelopes);
  const SoundEncoding encoding = EncodeSound(s.p, s.envelopes, 100000);
  Sound decoded;
  encoding.Decode(encoding.Encode(), decoded.p, decoded.envelopes);
  EXPECT_EQ(Render(decoded), Render(s));
  // Out of range values are held at the ends of the ranges.
  encoding.Decode(std::vector<double>(encoding.Size(), 7.0), decoded.p, decoded.envelopes);
  EXPECT_EQ(decoded.p.sliLev[0], 181);
  EXPECT_EQ(decoded.p.txtTF1, "18000.00");
  EXPECT_EQ(decoded.p.txtTPhase, "360.0");
}

}  // namespace
}  // namespace boomforge
