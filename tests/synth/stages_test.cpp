// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "synth/block_scratch.h"
#include "synth/distortion.h"
#include "synth/engine_constants.h"
#include "synth/noise.h"
#include "synth/noise_band.h"
#include "synth/overtones.h"
#include "synth/render_failures.h"
#include "synth/sample_conversion.h"
#include "synth/tone.h"

namespace boomforge {
namespace {

// Runs the engine's stages one at a time and compares them with formulas, values worked out by
// hand, or plain loops. A Prepare function turns settings into parameters, and for tone and bands
// notes problems in a RenderFailures; a Render function then works on a block with those
// parameters, using a state, an envelope and the random generator where the stage has them.
// Refused() means that the render must not start, while Any() also covers failures that let it run
// to the end. Draws are counted by comparing the next number with that of a default std::mt19937.
struct SlopeCase {
  int slope;
  double a0, a1, a2, b1, gainFactor;
};

void PrintTo(const SlopeCase& c, std::ostream* os) { *os << "slope " << c.slope; }

class NoiseSlope : public testing::TestWithParam<SlopeCase> {};

TEST_P(NoiseSlope, GivesTheColourFilterCoefficients) {
  const SlopeCase c = GetParam();
  SoundParameters p;
  p.sliNSlope = c.slope;
  p.sliLev[kSectionNoise] = 100;
  const NoiseParams n = PrepareNoise(p);
  EXPECT_NEAR(n.a0, c.a0, 1e-12);
  EXPECT_NEAR(n.a1, c.a1, 1e-12);
  EXPECT_NEAR(n.a2, c.a2, 1e-12);
  EXPECT_NEAR(n.b1, c.b1, 1e-12);
  // Level 100 gives a base gain of 100 * 100 = 10000, which the slope's own factor then
  // multiplies.
  EXPECT_NEAR(n.gain, 10000 * c.gainFactor, 1e-9);
}

// Negative slopes use feedback: b1 is -slope / 105, so -50 gives 50/105, and a0 = 1 - b1 keeps a
// constant input at its level. The gain factors fit 1 + 5 * (slope / 100)^2, which is 2.25 at -50.
// Positive slopes have no feedback and keep the factor 1; at 100 the coefficients 1, -2, 1 add up
// to 0, so a constant input vanishes.
INSTANTIATE_TEST_SUITE_P(Slopes, NoiseSlope,
                         testing::Values(SlopeCase{0, 1, 0, 0, 0, 1},
                                         SlopeCase{-100, 1.0 / 21, 0, 0, 20.0 / 21, 6},
                                         SlopeCase{-50, 1 - 50.0 / 105, 0, 0, 50.0 / 105, 2.25},
                                         SlopeCase{100, 1, -2, 1, 0, 1},
                                         SlopeCase{50, 1, -1, 0.5, 0, 1}));

// Renders blocks of one switchable stage until it switches itself off.
template <typename RenderBlock>
int BlocksWhileOn(RenderBlock render) {
  int blocks = 0;
  // The limit of 100 blocks ends the loop for a stage that stays on, so such a fault shows as a
  // wrong count and not as a hang.
  for (int64_t start = 0; start < 100 * 1200 && render(start); start += 1200) ++blocks;
  return blocks;
}

// The count is the end time divided by 1200, rounded up, but at least 1: 8750 / 1200 = 7.3 gives 8
// blocks, and an end time of 0 still gives one.
TEST(SectionSwitchOff, SectionRunsWholeBlocksUpToItsEndTime) {
  for (const auto& [endTime, blocks] : std::vector<std::pair<double, int>>{
           {0, 1}, {1, 1}, {1200, 1}, {1201, 2}, {2400, 2}, {8750, 8}}) {
    EnvelopeTable table;
    SetStartupEnvelopes(table);
    const EnvelopeSource source = MakeEnvelopeSource(table.Row(2), 1.0);
    NoiseParams params;
    params.on = true;
    NoiseState state{true};
    EnvelopeState envelope;
    // Set by hand while the table row stays the same, so the end time in the envelope state, not
    // the row, decides when the stage stops.
    envelope.EndTime = endTime;
    MersenneTwister random;
    std::vector<float> block(1200);
    const auto scratch = std::make_unique<BlockScratch>();
    const int counted = BlocksWhileOn([&](int64_t start) {
      // Looks at the flag before rendering, so the block during which the stage switches itself
      // off is still counted.
      if (!state.on) return false;
      RenderNoise(params, state, envelope, source, random, *scratch, block.data(), block.size(),
                  start);
      return true;
    });
    EXPECT_EQ(counted, blocks) << "EndTime " << endTime;
  }
}

TEST(Noise, OffSectionClearsTheBlockAndDrawsNothing) {
  EnvelopeTable table;
  SetStartupEnvelopes(table);
  const EnvelopeSource source = MakeEnvelopeSource(table.Row(2), 1.0);
  NoiseParams params;
  NoiseState state{false};
  EnvelopeState envelope;
  MersenneTwister random;
  // Filled with 5 so that a block left untouched would be noticed: even when off, the noise stage
  // must overwrite the block with zeros.
  std::vector<float> block(1200, 5.0f);
  const auto scratch = std::make_unique<BlockScratch>();
  RenderNoise(params, state, envelope, source, random, *scratch, block.data(), block.size(), 0);
  for (float v : block) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(random(), std::mt19937()());
}

// The parameters of a tone whose preparation finds nothing wrong.
ToneParams ReadyTone(const SoundParameters& p, double f1, double f2, double T) {
  RenderFailures failures;
  const ToneParams tone = PrepareTone(p, f1, f2, T, failures);
  EXPECT_FALSE(failures.Any()) << failures.Text();
  return tone;
}

// The increment is the phase step per sample, 2 * pi * f / 44100. It starts at f1, reaches f2 at
// sample T whatever the droop, and follows from the sample's time alone, so the test can jump from
// block 0 to the one at 3600.
TEST(Tone, StraightAndDroopSweepsRunFromStartToEndIncrement) {
  for (int droop : {0, 1, 20, 100}) {
    SoundParameters p;
    p.sliTDroop = droop;
    const ToneParams tone = ReadyTone(p, 200, 120, 4410);
    ToneState state{true, 0, 0};
    EnvelopeTable table;
    SetStartupEnvelopes(table);
    const EnvelopeSource source = MakeEnvelopeSource(table.Row(1), 1.0);
    EnvelopeState envelope;
    std::vector<float> block(1200);
    std::vector<double> increments(1200);
    const auto scratch = std::make_unique<BlockScratch>();
    RenderTone(tone, state, envelope, source, *scratch, block.data(), increments.data(), 1200, 0);
    EXPECT_NEAR(increments[0], kTwoPi * 200 / 44100, 1e-15) << droop;
    RenderTone(tone, state, envelope, source, *scratch, block.data(), increments.data(), 1200, 3600);
    // Index 810 of the block starting at 3600 is sample 4410, which is T.
    EXPECT_NEAR(increments[810], kTwoPi * 120 / 44100, 1e-12) << droop;
    if (droop == 0) {
      EXPECT_NEAR(increments[0], (kTwoPi * 200 + (kTwoPi * 120 - kTwoPi * 200) * 3600 / 4410) / 44100,
                  1e-15);
    }
  }
}

// kd is a rate per sample, so kd * T is the exponent reached at the end time. The tolerance is
// relative because the exponents run from about -1 to -1857.
TEST(Tone, DroopExponentAtEndTime) {
  for (const auto& [droop, exponent] :
       std::vector<std::pair<int, double>>{{20, -4}, {1, -0.93052}, {50, -40}, {100, -1856.64}}) {
    SoundParameters p;
    p.sliTDroop = droop;
    const ToneParams tone = ReadyTone(p, 200, 120, 1000);
    EXPECT_NEAR(tone.kd * 1000, exponent, std::fabs(exponent) * 1e-4) << droop;
  }
}

// With T = 0 a sweep has no time to run in. A droop is refused even when the tone is off. A
// straight sweep becomes kHeld, and a failure is noted only when the tone is on, so a silent tone
// does not spoil the render.
TEST(Tone, EnvelopeEndingAtZeroRefusesADroopAndHoldsAStraightSweep) {
  SoundParameters p;
  p.sliTDroop = 10;
  for (int on : {0, 1}) {
    p.chkOn[kSectionTone] = on;
    RenderFailures failures;
    PrepareTone(p, 200, 120, 0, failures);
    EXPECT_TRUE(failures.Refused()) << on;
  }
  // A straight sweep renders, holding its start phase; the render fails if the tone is heard.
  p.sliTDroop = 0;
  for (int on : {0, 1}) {
    p.chkOn[kSectionTone] = on;
    RenderFailures failures;
    const ToneParams tone = PrepareTone(p, 200, 120, 0, failures);
    EXPECT_EQ(tone.sweep, Sweep::kHeld);
    EXPECT_FALSE(failures.Refused());
    EXPECT_EQ(failures.Any(), on == 1) << failures.Text();
  }
}

// The phase is advanced before the sine is taken, so sample 0 sounds at start phase + w1 and not
// at the start phase itself. Equal frequencies keep the increment constant, and 57.29578 turns
// degrees into radians.
TEST(Tone, FirstSampleUsesTheStartPhasePlusOneIncrement) {
  SoundParameters p;
  p.txtTPhase = "90";
  p.sliLev[kSectionTone] = 100;
  const ToneParams tone = ReadyTone(p, 300, 300, 8750);
  ToneState state{true, tone.startPhase, tone.startPhase};
  EnvelopeTable table;
  SetStartupEnvelopes(table);
  const EnvelopeSource source = MakeEnvelopeSource(table.Row(1), 1.0);
  EnvelopeState envelope;
  std::vector<float> block(1200);
  std::vector<double> increments(1200);
  const auto scratch = std::make_unique<BlockScratch>();
  RenderTone(tone, state, envelope, source, *scratch, block.data(), increments.data(), 1200, 0);
  EXPECT_FLOAT_EQ(block[0], static_cast<float>(10000 * std::sin(90 / 57.29578 + tone.w1)));
}

struct BandCase {
  double hz;
  int width;
  double spread;
  int64_t hold;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.hz << " Hz width " << c.width; }

class NoiseBandWidth : public testing::TestWithParam<BandCase> {};

// The hold is the number of samples for which one random offset is kept. In the cases at 1000 Hz,
// a greater width gives a larger spread and a shorter hold: 36 samples at width 0, 15 at 50 and 1
// at 100.
TEST_P(NoiseBandWidth, GivesSpreadAndHold) {
  const BandCase c = GetParam();
  RenderFailures failures;
  const NoiseBandParams band = PrepareNoiseBand(true, 128, c.hz, c.width, "NoiseBand F", failures);
  EXPECT_FALSE(failures.Any()) << failures.Text();
  EXPECT_NEAR(band.spread, c.spread, 1e-4);
  EXPECT_EQ(band.hold, c.hold);
}

// A negative spread, as at 22050 Hz, is no failure as long as the hold is at least 1.
INSTANTIATE_TEST_SUITE_P(Bands, NoiseBandWidth,
                         testing::Values(BandCase{1000, 100, 1.1412, 1}, BandCase{1000, 50, 0.2853, 15},
                                         BandCase{1000, 0, 0, 36}, BandCase{253.03, 100, 0.99991, 1},
                                         // divisor negative near half the sample rate
                                         BandCase{22050, 50, -5.6282, 13}));

// The refusal does not depend on the switch, so a band that is off can still stop the render. The
// label passed in becomes the start of the message.
TEST(NoiseBand, NegativeCentreFrequencyRefusesTheRender) {
  for (bool on : {false, true}) {
    RenderFailures failures;
    PrepareNoiseBand(on, 128, -100, 50, "NoiseBand F \"-100\"", failures);
    EXPECT_TRUE(failures.Refused());
    EXPECT_EQ(failures.Text(), "NoiseBand F \"-100\" gives no band width");
  }
}

TEST(NoiseBand, HoldBelowOneFailsTheRenderOnlyWhenTheBandIsOn) {
  // Just above 20.4 kHz the divisor of spread is slightly negative: hold = 1 + floor(-0.2) = 0.
  for (bool on : {false, true}) {
    RenderFailures failures;
    const NoiseBandParams band = PrepareNoiseBand(on, 128, 20500, 50, "NoiseBand2 F \"20500\"", failures);
    EXPECT_EQ(band.hold, 0);
    EXPECT_FALSE(failures.Refused());
    EXPECT_EQ(failures.Text(), on ? "NoiseBand2 F \"20500\" gives no hold length" : "");
  }
}

// With spread 0 the random offsets have no effect on the sound, yet they are still drawn, once per
// hold of 36 samples from sample 0 on. That makes 1188 / 36 + 1 = 34 draws in a block; leaving
// them out would shift the noise of whatever draws next.
TEST(NoiseBand, WidthZeroIsAPureCosineAndTheFirstSampleDraws) {
  RenderFailures failures;
  const NoiseBandParams band = PrepareNoiseBand(true, 100, 1000, 0, "NoiseBand F", failures);
  NoiseBandState state{true};
  EnvelopeTable table;
  ParseEnvelope(table, 5, "0,100 10000,100");
  const EnvelopeSource source = MakeEnvelopeSource(table.Row(5), 1.0);
  EnvelopeState envelope;
  envelope.EndTime = 10000;
  MersenneTwister random;
  std::vector<float> block(1200);
  const auto scratch = std::make_unique<BlockScratch>();
  RenderNoiseBand(band, state, envelope, source, random, *scratch, block.data(), 1200, 0);
  std::mt19937 fresh;
  for (int i = 0; i < 34; ++i) fresh();  // draws at 0, 36, ..., 1188
  EXPECT_EQ(random(), fresh());
  for (size_t j = 0; j < 1200; j += 97) {
    // j + 1 because the phase moves on by w before the cosine of a sample is taken.
    const double phase = kBandStartPhase + static_cast<double>(j + 1) * band.w;
    EXPECT_NEAR(block[j], 10000 * std::cos(phase), 1e-6 * 10000) << j;
  }
}

struct WaveCase {
  double x;
  int wave;
  double value;
};

void PrintTo(const WaveCase& c, std::ostream* os) { *os << "wave " << c.wave << " at " << c.x; }

class WaveValue : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveValue, MatchesTheWaveFormula) {
  const WaveCase c = GetParam();
  // Starts at a value no wave can give, so an output that was never written fails the check.
  double value = 99;
  WaveBlock(&c.x, c.wave, &value, 1);
  EXPECT_NEAR(value, c.value, 1e-6);
}

constexpr double kPi = 3.14159265358979;

// The triangle and the saw must wrap their phase: 7 whole turns and a quarter give the saw -1 + 2
// / 4 = -0.5, and the triangle takes negative phases too. The square is 0 exactly at phase 0. A
// number that is not in the list falls back to the square.
INSTANTIATE_TEST_SUITE_P(
    Waves, WaveValue,
    testing::Values(WaveCase{kPi / 2, kWaveSine, 1}, WaveCase{kPi, kWaveSineSquared, 1},
                    WaveCase{0, kWaveSineSquared, -1}, WaveCase{kPi / 2, kWaveTri, 0},
                    WaveCase{kPi, kWaveTri, 1}, WaveCase{0, kWaveTri, -1}, WaveCase{-kPi / 2, kWaveTri, 0},
                    WaveCase{0, kWaveSaw, -1}, WaveCase{kPi, kWaveSaw, 0},
                    WaveCase{7 * kTwoPi + kPi / 2, kWaveSaw, -0.5}, WaveCase{1, kWaveSquare, 1},
                    WaveCase{-1, kWaveSquare, -1}, WaveCase{0, kWaveSquare, 0},
                    // no list position: Square
                    WaveCase{1, 9, 1}, WaveCase{-1, -1, -1}));

struct DistortionCase {
  int clipping, bits, rate;
  double Q, g;
  int R;
};

void PrintTo(const DistortionCase& c, std::ostream* os) {
  *os << c.clipping << " dB bits " << c.bits << " rate " << c.rate;
}

class DistortionSettings : public testing::TestWithParam<DistortionCase> {};

TEST_P(DistortionSettings, GiveStepGainAndRate) {
  const DistortionCase c = GetParam();
  SoundParameters p;
  p.sliDist = c.clipping;
  p.comDB = c.bits;
  p.comDF = c.rate;
  const DistortionParams d = PrepareDistortion(p);
  EXPECT_EQ(d.Q, c.Q);
  EXPECT_NEAR(d.g, c.g, c.g * 1e-12);
  EXPECT_EQ(d.R, c.R);
}

// Q is the step width and g is Q times the clipping gain 10^(dB / 20): 20 dB with Q = 4 gives 40,
// and 40 dB with Q = 256 gives 25600. R is how many samples share one value; it does not simply
// grow with the position, as position 7 gives 8 again. Positions outside either list give 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, DistortionSettings,
    testing::Values(DistortionCase{0, 0, 0, 1, 1, 1}, DistortionCase{20, 1, 1, 4, 40, 2},
                    DistortionCase{0, 2, 2, 16, 16, 3}, DistortionCase{0, 3, 3, 64, 64, 4},
                    DistortionCase{40, 4, 4, 256, 25600, 8}, DistortionCase{0, 5, 5, 1024, 1024, 10},
                    DistortionCase{0, 6, 6, 4096, 4096, 20}, DistortionCase{0, 7, 7, 16384, 16384, 8},
                    DistortionCase{0, -1, -1, 1, 1, 1}, DistortionCase{0, 8, 99, 1, 1, 1}));

// Each sample is floored to a step first and the groups are averaged after that, so an average may
// lie between two steps. Groups count from the start of the block; 1200 is a multiple of every R
// in the settings table, so no group spans two blocks.
TEST(Distortion, FloorsToStepsThenAveragesAlignedGroups) {
  DistortionParams d;
  d.on = true;
  d.Q = 4;
  d.g = 8;
  d.R = 4;
  std::vector<float> block(1200);
  for (size_t j = 0; j < block.size(); ++j) block[j] = static_cast<float>(j) - 5.5f;
  RenderDistortion(d, block.data(), block.size());
  // floor((j - 5.5) / 4) * 8: -16, -16, -8, -8 (mean -12), then -8, -8, 0, 0 (mean -4)
  EXPECT_EQ(block[0], -12.0f);
  EXPECT_EQ(block[3], -12.0f);
  EXPECT_EQ(block[4], -4.0f);
  EXPECT_EQ(block[7], -4.0f);
  for (size_t j = 0; j < block.size(); j += 4) {
    for (size_t i = 1; i < 4; ++i) ASSERT_EQ(block[j + i], block[j]);
  }
}

// The default parameters have step, gain and rate 1, which leaves only the floor. 8388607.5 is the
// largest float with a fraction, and 3e15 and 1e30 exceed 32-bit and 64-bit integers, so a floor
// made by integer conversion must treat them apart. The comparison does not tell -0 from +0.
TEST(Distortion, FloorsLikeTheLibraryFloor) {
  DistortionParams d;
  d.on = true;
  std::vector<float> values{-0.0f, 0.0f, -0.5f, 0.5f, -1.0f, 1.0f, 2.9999f, -2.5f, -2.0f,
                            8388607.5f, -8388607.5f, 3e15f, -3e15f, 1e30f, -1e30f, 1e-30f, -1e-30f};
  std::vector<float> block = values;
  RenderDistortion(d, block.data(), block.size());
  for (size_t j = 0; j < values.size(); ++j) {
    EXPECT_EQ(block[j], static_cast<float>(std::floor(static_cast<double>(values[j])))) << values[j];
  }
}

TEST(Distortion, TwoBitStepsAreMultiplesOfTheStepGain) {
  SoundParameters p;
  p.sliDist = 6;
  p.comDB = 7;
  const DistortionParams d = PrepareDistortion(p);
  std::vector<float> block{-20000, -1, 0, 1, 16383, 16384, 32000};
  RenderDistortion(d, block.data(), block.size());
  const double gd = std::pow(10.0, 6 / 20.0);
  // Floor goes down and not toward zero: -1 falls to step -1 and -20000 / 16384 = -1.2 to step -2,
  // while 16383 stays at 0 and 16384 is the first to reach 1.
  const std::vector<double> steps{-2, -1, 0, 0, 0, 1, 1};
  for (size_t j = 0; j < block.size(); ++j) {
    EXPECT_FLOAT_EQ(block[j], static_cast<float>(steps[j] * 16384 * gd)) << j;
  }
}

TEST(SampleConversion, ClipsSymmetricallyAndRoundsTiesToEven) {
  const std::vector<float> in{40000, -40000, 32700, 32700.4f, -32700.5f, 0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 1.49f, -7.7f};
  const std::vector<int16_t> expected{32700, -32700, 32700, 32700, -32700, 0, 2, 2, 0, -2, 1, -8};
  std::vector<int16_t> out(in.size());
  EXPECT_TRUE(ConvertBlock(in.data(), out.data(), in.size(), 32700));
  EXPECT_EQ(out, expected);
  std::vector<int16_t> clipped(in.size());
  ConvertBlock(in.data(), clipped.data(), in.size(), 22500);
  EXPECT_EQ(clipped[0], 22500);
  EXPECT_EQ(clipped[1], -22500);
  const float nan = std::nanf("");
  int16_t one = 7;
  // A sample that is not a number is written as 0 and reported by the return value; the 7 put
  // there before shows that the output was really written.
  EXPECT_FALSE(ConvertBlock(&nan, &one, 1, 32700));
  EXPECT_EQ(one, 0);
}

// Plain transcriptions of the conversion and the rate reduction, one sample at a time.
int16_t PlainConversion(float sample, int clip) {
  const double s = sample;
  if (s > clip) return static_cast<int16_t>(clip);
  if (s < -clip) return static_cast<int16_t>(-clip);
  if (s != s) return 0;
  return static_cast<int16_t>(std::nearbyint(s));
}

// Scales raw 32-bit draws to about -range..range. The standard fixes the output of std::mt19937,
// so a seed gives the same samples with every library, which its distributions do not promise.
std::vector<float> RandomSamples(size_t size, float range, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<float> samples(size);
  for (float& v : samples) {
    v = static_cast<float>((static_cast<double>(random()) / 4294967296.0 * 2 - 1) * range);
  }
  return samples;
}

TEST(SampleConversion, EverySampleAsThePlainFormulaGivesIt) {
  std::vector<float> in = RandomSamples(5000, 40000, 3);
  const std::vector<float> special{0.0f, -0.0f, 0.5f, -0.5f, 32699.5f, -32699.5f, 1e30f, -1e30f,
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::nanf("")};
  // The 11 special values go in at index 7, amid ordinary samples, and bring the length to 5011.
  // That is odd, so code that works on several samples at once also has a remainder to handle.
  in.insert(in.begin() + 7, special.begin(), special.end());
  for (int clip : {32700, 22500, 1}) {
    std::vector<int16_t> out(in.size());
    // False because of the one NaN, yet the other samples must still be converted correctly, as
    // the loop below checks.
    EXPECT_FALSE(ConvertBlock(in.data(), out.data(), in.size(), clip));
    for (size_t j = 0; j < in.size(); ++j) {
      ASSERT_EQ(out[j], PlainConversion(in[j], clip)) << in[j] << " clip " << clip;
    }
  }
}

// Sizes that are no multiple of R show what happens to the rest: samples after the last whole
// group are floored but not averaged. With R = 4 and 7 samples, 0 to 3 share a mean and 4 to 6
// keep their own steps.
TEST(Distortion, EveryRateFactorAveragesWholeGroupsAsThePlainFormulaDoes) {
  for (int position = 0; position <= 7; ++position) {
    SoundParameters p;
    p.chkOn[kSectionDistortion] = 1;
    p.comDF = position;
    const DistortionParams d = PrepareDistortion(p);
    for (size_t size : {size_t{1200}, size_t{1199}, size_t{7}}) {
      std::vector<float> block = RandomSamples(size, 30000, static_cast<unsigned>(position));
      std::vector<float> expected = block;
      for (float& v : expected) v = static_cast<float>(d.g * std::floor(v / d.Q));
      const size_t R = static_cast<size_t>(d.R);
      for (size_t j = 0; R > 1 && j + R <= size; j += R) {
        // The sum is kept in double and added in sample order; the results are compared exactly,
        // so the stage must round as this loop does.
        double sum = 0;
        for (size_t i = j; i < j + R; ++i) sum = sum + expected[i];
        for (size_t i = j; i < j + R; ++i) expected[i] = static_cast<float>(sum / static_cast<double>(R));
      }
      RenderDistortion(d, block.data(), size);
      for (size_t j = 0; j < size; ++j) {
        ASSERT_EQ(block[j], expected[j]) << "position " << position << " size " << size << " sample " << j;
      }
    }
  }
}

}  // namespace
}  // namespace boomforge
