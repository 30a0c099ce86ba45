// SPDX-License-Identifier: MIT
#include "analysis/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace boomforge {
namespace {

// Checks Analyser and the column and grid functions against sounds whose levels and frequencies
// can be worked out by hand. Sine and Square build the inputs, and the expected values come from
// arithmetic on the same parameters, not from stored results. Where reuse matters, as in the count
// of plans, one Analyser is kept through the whole test.
constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = 44100;

// dbfs is the peak level, so -6 gives about 0.501 of kFullScale. The rate field keeps WavSound's
// default; the tests count on that being kRate.
WavSound Sine(double hz, double dbfs, size_t count) {
  WavSound sound;
  const double amplitude = kFullScale * std::pow(10.0, dbfs / 20);
  for (size_t i = 0; i < count; ++i)
    sound.samples.push_back(static_cast<int16_t>(
        std::lround(amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / kRate))));
  return sound;
}

WavSound Square(int16_t high, int16_t low, size_t period, size_t count) {
  WavSound sound;
  for (size_t i = 0; i < count; ++i) sound.samples.push_back(i % period < period / 2 ? high : low);
  return sound;
}

TEST(SoundAnalysisTest, ASineReadsItsLevelAndItsFrequencyWithinOneBin) {
  struct Case {
    double hz, dbfs;
    size_t count;
  };
  for (const Case c : {Case{1000, -6, 44100}, Case{55, -1, 30000}, Case{12345, -20, 88200},
                       Case{440, -6, 2205}}) {
    SCOPED_TRACE(c.hz);
    Analyser analyser;
    const SoundAnalysis a = analyser.Analyse(Sine(c.hz, c.dbfs, c.count));
    EXPECT_NEAR(a.stats.peakDbfs, c.dbfs, 0.05);
    // A sine's RMS is its peak over the square root of 2, and 20 log10(1 / sqrt(2)) = -3.0103 dB.
    EXPECT_NEAR(a.stats.rmsDb, c.dbfs - 3.0103, 0.05);
    EXPECT_NEAR(a.stats.dcOffset, 0, 1e-2);  // a part cycle at the end
    EXPECT_EQ(a.stats.clippedSamples, 0u);
    EXPECT_EQ(a.stats.sampleCount, c.count);
    EXPECT_DOUBLE_EQ(a.stats.lengthMs, static_cast<double>(c.count) * 1000 / kRate);
    EXPECT_NEAR(a.stats.peakFrequency, c.hz, a.spectrum.binHz);
    // A sine that lasts the whole sound shows its own level in the spectrum.
    const auto bin = static_cast<size_t>(std::lround(a.stats.peakFrequency / a.spectrum.binHz));
    EXPECT_NEAR(a.spectrum.db[bin], c.dbfs, 1.0);
  }
}

TEST(SoundAnalysisTest, TheStrongestOfTwoSinesIsThePeak) {
  // The peaks add up to about 0.25 + 0.45 = 0.70 of full scale, so the int16_t sum cannot wrap.
  WavSound low = Sine(3000, -12, 44100);
  const WavSound high = Sine(440, -7, 44100);
  for (size_t i = 0; i < low.samples.size(); ++i)
    low.samples[i] = static_cast<int16_t>(low.samples[i] + high.samples[i]);
  Analyser analyser;
  EXPECT_NEAR(analyser.Analyse(low).stats.peakFrequency, 440, 1);
}

// 32700 counts and 32699 does not, on either side of zero, which pins the threshold. Each half
// period holds 50 samples, so one clipped side gives 44 * 50 = 2200 and both give 4400.
TEST(SoundAnalysisTest, SamplesAtTheClipCeilingCountAsClipped) {
  struct Case {
    int16_t high, low;
    size_t clipped;
  };
  // 44 periods of 100 samples.
  for (const Case c : {Case{32767, -32768, 4400}, Case{32700, -32700, 4400},
                       Case{32699, -32699, 0}, Case{32767, 0, 2200}, Case{100, -32768, 2200}}) {
    SCOPED_TRACE(c.high);
    const SoundStats s = LevelStats(Square(c.high, c.low, 100, 4400));
    EXPECT_EQ(s.clippedSamples, c.clipped);
  }
  EXPECT_DOUBLE_EQ(LevelStats(Square(32767, -32768, 100, 4400)).peakDbfs, 0.0);
}

TEST(SoundAnalysisTest, AConstantIsAllDcAndHasNoSpectralPeak) {
  WavSound constant;
  constant.samples.assign(16384, 1000);
  Analyser analyser;
  const SoundAnalysis a = analyser.Analyse(constant);
  EXPECT_DOUBLE_EQ(a.stats.dcOffset, 1000 / kFullScale);
  EXPECT_NEAR(a.stats.peakDbfs, 20 * std::log10(1000 / kFullScale), 1e-9);
  // Without variation the RMS equals the peak, which holds only if the DC part is left in when the
  // RMS is measured.
  EXPECT_NEAR(a.stats.rmsDb, a.stats.peakDbfs, 1e-9);
  EXPECT_EQ(a.stats.peakFrequency, 0);

  constant.samples.assign(1000, -500);
  EXPECT_DOUBLE_EQ(LevelStats(constant).dcOffset, -500 / kFullScale);
}

TEST(SoundAnalysisTest, SilenceAndAnEmptySoundReadMinusInfinity) {
  Analyser analyser;
  WavSound silence;
  for (const size_t count : {size_t{0}, size_t{5000}}) {
    silence.samples.assign(count, 0);
    const SoundAnalysis a = analyser.Analyse(silence);
    EXPECT_EQ(a.stats.peakDbfs, -INFINITY);
    EXPECT_EQ(a.stats.rmsDb, -INFINITY);
    EXPECT_EQ(a.stats.peakFrequency, 0);
    EXPECT_EQ(a.stats.clippedSamples, 0u);
    // A frame for each 256 samples begun: 5000 samples give 20.
    EXPECT_EQ(a.spectrogram.frames, count == 0 ? 0u : (count + 255) / 256);
  }
}

TEST(SoundAnalysisTest, PlansAreMadeOncePerSize) {
  Analyser analyser;
  analyser.Analyse(Sine(100, -6, 88200));
  const size_t made = analyser.PlansMade();
  EXPECT_EQ(made, 2u);  // the whole sound and the short-time frame
  analyser.Analyse(Sine(200, -6, 88200));
  analyser.Analyse(Sine(300, -6, 70000));  // pads to the same size
  EXPECT_EQ(analyser.PlansMade(), made);
  analyser.Analyse(Sine(300, -6, 200000));
  // Just the whole-sound plan is new; the short-time frame has kept its size.
  EXPECT_EQ(analyser.PlansMade(), made + 1);
}

TEST(SoundAnalysisTest, TheSpectrogramFollowsTheSoundInTime) {
  // Half a second of 2 kHz, then half a second of silence.
  WavSound sound = Sine(2000, -6, 44100);
  std::fill(sound.samples.begin() + 22050, sound.samples.end(), 0);
  Analyser analyser;
  const Spectrogram sg = analyser.ShortTimeSpectra(sound.samples, kRate);
  ASSERT_EQ(sg.frames, 173u);
  const auto bin = static_cast<size_t>(std::lround(2000 / sg.binHz));
  // Frame 40 lies around sample 40 * 256 = 10240, inside the tone; frame 150, around 38400, lies
  // in the silence.
  EXPECT_NEAR(sg.At(40, bin), -6, 1.5);
  EXPECT_LT(sg.At(40, bin / 2), -60);
  EXPECT_LE(sg.At(150, bin), kFloorDb);

  // Log rows: the 2 kHz row is the loudest of an early column; columns past the
  // end of a sound shorter than the span are empty.
  const size_t columns = 100, rows = 90;
  // The span is twice the sound: 88200 samples over 100 columns is 882 a column, so the sound ends
  // with column 49 and column 50 is NaN.
  const std::vector<float> grid = SpectrogramGrid(sg, 2 * 44100, 20, 22000, columns, rows);
  // Row 0 is the top, at 22000 Hz, and rows go down with the log of the frequency: 90 * ln(11) /
  // ln(1100) = 30.8, cut to 30.
  const size_t expectedRow = static_cast<size_t>(
      static_cast<double>(rows) * std::log(22000.0 / 2000) / std::log(22000.0 / 20));
  size_t loudest = 0;
  for (size_t r = 0; r < rows; ++r)
    if (grid[r * columns + 10] > grid[loudest * columns + 10]) loudest = r;
  EXPECT_NEAR(static_cast<double>(loudest), static_cast<double>(expectedRow), 1);
  EXPECT_FALSE(std::isnan(grid[5 * columns + 49]));
  EXPECT_TRUE(std::isnan(grid[5 * columns + 50]));
}

TEST(SoundAnalysisTest, TheLogSpectrumPutsAPeakInItsColumn) {
  Analyser analyser;
  const SoundAnalysis a = analyser.Analyse(Sine(1000, -6, 44100));
  for (const size_t columns : {size_t{60}, size_t{1200}, size_t{4000}}) {
    const std::vector<float> levels = LogSpectrumColumns(a.spectrum, 20, 22000, columns);
    const auto loudest = std::max_element(levels.begin(), levels.end()) - levels.begin();
    // Columns run up from 20 Hz, the reverse of the spectrogram's rows: with 60 columns, 1000 Hz
    // falls at 60 * ln(50) / ln(1100) = 33.5.
    const double expected =
        static_cast<double>(columns) * std::log(1000.0 / 20) / std::log(22000.0 / 20);
    EXPECT_NEAR(static_cast<double>(loudest), expected, 1) << columns;
    EXPECT_NEAR(levels[static_cast<size_t>(loudest)], -6, 1) << columns;
  }
  // Above half the sample rate there is nothing to show.
  WavSound low = Sine(1000, -6, 8000);
  low.sampleRate = 8000;
  const std::vector<float> levels =
      LogSpectrumColumns(analyser.WholeSpectrum(low.samples, 8000), 20, 22000, 100);
  // The last column lies near 22000 Hz, far above the 4000 Hz that a rate of 8000 can hold.
  EXPECT_EQ(levels.back(), static_cast<float>(kFloorDb));
}

TEST(SoundAnalysisTest, WaveformColumnsJoinNeighboursAndMarkOnlyTheirOwnClips) {
  const std::vector<int16_t> s{0, 10, 20, 30, 32700, 50, -32768, 70};
  const std::vector<ColumnExtremes> c = WaveformColumns(s, 8, 4);
  ASSERT_EQ(c.size(), 4u);
  // Column 1 covers samples 2 and 3 and reaches up to sample 4 to join column 2.
  EXPECT_EQ(c[1].min, 20);
  EXPECT_EQ(c[1].max, 32700);
  EXPECT_FALSE(c[1].clippedHigh);
  // Column 2 owns samples 4 and 5. Joining it to sample 6, at -32768, must not mark a low clip
  // here: column 3 owns that one.
  EXPECT_TRUE(c[2].clippedHigh);
  EXPECT_FALSE(c[2].clippedLow);
  EXPECT_TRUE(c[3].clippedLow);
  EXPECT_EQ(c[3].max, 70);

  // Zoomed in: two columns per sample; a span longer than the sound leaves the rest empty.
  const std::vector<ColumnExtremes> z = WaveformColumns(s, 16, 32);
  // Half a sample per column: columns 0 and 1 both show sample 0 and reach to the 10 of sample 1.
  // Column 15 shows the last sample, which has no later neighbour to join.
  EXPECT_EQ(z[0].min, 0);
  EXPECT_EQ(z[0].max, 10);
  EXPECT_EQ(z[1].max, 10);
  EXPECT_FALSE(z[15].empty);
  EXPECT_EQ(z[15].max, 70);
  EXPECT_TRUE(z[16].empty);
  EXPECT_TRUE(z[31].empty);
  EXPECT_TRUE(WaveformColumns({}, 16, 8)[0].empty);
}

}  // namespace
}  // namespace boomforge
