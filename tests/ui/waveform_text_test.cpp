// SPDX-License-Identifier: MIT
#include "ui/waveform_text.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace boomforge {
namespace {

// Checks the text made for sound figures, notes and axis ticks by comparing exact strings and
// numbers. Readout turns a whole SoundStats into ReadoutTexts, while the other tests call the
// single formatters and tick makers directly. Many inputs sit just beside a rounding limit or at
// an extreme such as silence, where a wrong unit, sign or digit would show first.
TEST(WaveformTextTest, ReadoutShowsEachFigureWithItsUnit) {
  SoundStats s;
  s.sampleCount = 10800;
  s.lengthMs = 244.897;
  s.peakDbfs = -0.84;
  s.rmsDb = -17.04;
  s.clippedSamples = 12;
  s.dcOffset = 0.0017;
  s.peakFrequency = 186.3;
  const ReadoutTexts r = Readout(s);
  EXPECT_EQ(r.length, "244.9 ms");
  EXPECT_EQ(r.samples, "10800");
  EXPECT_EQ(r.peak, "-0.8 dBFS");
  EXPECT_EQ(r.rms, "-17.0 dB");
  EXPECT_EQ(r.clipped, "12");
  EXPECT_EQ(r.dc, "+0.17 %");
  EXPECT_EQ(r.peakFrequency, "186.3 Hz  F#2 +12 ct");

  SoundStats silence;
  silence.peakDbfs = silence.rmsDb = -INFINITY;
  const ReadoutTexts q = Readout(silence);
  EXPECT_EQ(q.peak, "-inf dBFS");
  EXPECT_EQ(q.rms, "-inf dB");
  EXPECT_EQ(q.dc, "0.00 %");
  EXPECT_EQ(q.peakFrequency, "-");
  // The fraction becomes a signed percentage: -0.00049 * 100 is -0.049, shown as -0.05, while the
  // zero above has no sign.
  silence.dcOffset = -0.00049;
  EXPECT_EQ(Readout(silence).dc, "-0.05 %");
}

TEST(WaveformTextTest, NumbersAreRoundedForReading) {
  struct Case {
    double value;
    const char* text;
  };
  // -0.04 rounds to zero and must lose its minus sign.
  for (const Case c : {Case{-0.04, "0.0"}, Case{-6.02, "-6.0"}, Case{-6.06, "-6.1"},
                       Case{3.26, "3.3"}, Case{-INFINITY, "-inf"}})
    EXPECT_EQ(DecibelText(c.value), c.text) << c.value;
  // The unit and decimals follow the rounded value: 999.96 would read 1000.0 Hz, so it becomes
  // 1.00 kHz, and 9995.1 would read 10.00 kHz, so it keeps one decimal.
  for (const Case c : {Case{20, "20.0 Hz"}, Case{999.94, "999.9 Hz"}, Case{999.96, "1.00 kHz"},
                       Case{9994.9, "9.99 kHz"}, Case{9995.1, "10.0 kHz"}, Case{12345, "12.3 kHz"}})
    EXPECT_EQ(FrequencyText(c.value), c.text) << c.value;
}

TEST(WaveformTextTest, NotesAreNamedAsTheFrequencyBoxesNameThem) {
  struct Case {
    double hz;
    const char* note;
  };
  // Cents count from the nearest note: 0.6 semitones above A3 is 0.4 below A#3, hence -40 ct. 5 Hz
  // lies below C-2 and gets no name.
  for (const Case c : {Case{440, "A3"}, Case{55, "A0"}, Case{261.6256, "C3"},
                       Case{440 * std::pow(2.0, 0.6 / 12), "A#3 -40 ct"}, Case{53.0, "G#0 +36 ct"},
                       Case{8.1758, "C-2"}, Case{5, ""}}) {
    EXPECT_EQ(NoteText(c.hz), c.note) << c.hz;
  }
}

TEST(WaveformTextTest, TicksFallOnRoundNumbers) {
  EXPECT_EQ(LinearTicks(544.2, 12),
            (std::vector<double>{0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500}));
  // Steps of 0.2 would give six ticks, over the five passed in, so the step is 0.5.
  EXPECT_EQ(LinearTicks(1.0, 5), (std::vector<double>{0, 0.5, 1.0}));
  EXPECT_EQ(LinearTicks(2000, 3), (std::vector<double>{0, 1000, 2000}));
  EXPECT_TRUE(LinearTicks(0, 5).empty());
  EXPECT_EQ(TimeTickText(250, 50), "250");
  EXPECT_EQ(TimeTickText(0.5, 0.5), "0.5");
  EXPECT_EQ(TimeTickText(0.25, 0.05), "0.25");

  const std::vector<FrequencyTick> ticks = FrequencyTicks(20, 22000);
  std::vector<std::string> labels;
  for (const FrequencyTick& t : ticks)
    if (t.labelled) labels.push_back(FrequencyTickText(t.hz));
  EXPECT_EQ(labels, (std::vector<std::string>{"20", "50", "100", "200", "500", "1k", "2k", "5k",
                                              "10k", "20k"}));
  EXPECT_EQ(ticks.front().hz, 20);
  EXPECT_EQ(ticks.back().hz, 20000);
  EXPECT_EQ(ticks.size(), 28u);  // 20..90, 100..900, 1k..9k, 10k and 20k
}

}  // namespace
}  // namespace boomforge
