// SPDX-License-Identifier: MIT
#include "ui/envelope_text.h"

#include <gtest/gtest.h>

namespace boomforge {
namespace {

// Compares the readout and title strings with tables of inputs picked around the points where the
// format changes: sample counts become milliseconds, amplitudes become decibels, and envelope
// numbers become titles that depend on the sound's parameters.
TEST(EnvelopeTextTest, TimeTextSwitchesDecimalsAt10And100Milliseconds) {
  const struct {
    double t;
    const char* text;
  } kCases[] = {
      {0, "0 ms"},        {100, "2.268 ms"}, {440, "9.977 ms"}, {441, "10.0 ms"},
      {1000, "22.7 ms"},  {4409, "100.0 ms"}, {4410, "100 ms"},  {22050, "500 ms"},
      {0.5, "0.011 ms"},  {441000, "10000 ms"},
  };
  for (const auto& c : kCases) EXPECT_EQ(TimeText(c.t), c.text) << c.t;
}

TEST(EnvelopeTextTest, LevelTextIsDecibelsBelowFullScaleOrMute) {
  // The reference is 32768, so 1 gives 20 * log10(1 / 32768) = -90.3 dB. Values just under full
  // scale round to zero and must not show as "-0.0".
  const struct {
    double v;
    const char* text;
  } kCases[] = {
      {0, "Mute"},        {0.99, "Mute"},       {-5, "Mute"},       {1, "-90.3 dB"},
      {16384, "-6.0 dB"}, {32767, "0.0 dB"},    {32761, "0.0 dB"},  {32768, "0.0 dB"},
      {3276.7, "-20.0 dB"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LevelText(c.v), c.text) << c.v;
}

TEST(EnvelopeTextTest, PointReadoutOnlyInsideTheView) {
  EXPECT_EQ(PointReadout(100, 16384, 22050), "2.268 ms: -6.0 dB");
  EXPECT_EQ(PointReadout(0, -5, 22050), "0 ms: Mute");
  // Time runs from 0 up to but not including the width, while levels -5 and 32768 are both still
  // inside.
  EXPECT_EQ(PointReadout(22049, 32768, 22050), "500 ms: 0.0 dB");
  EXPECT_EQ(PointReadout(-1, 100, 22050), "");
  EXPECT_EQ(PointReadout(22050, 100, 22050), "");
  EXPECT_EQ(PointReadout(100, -5.1, 22050), "");
  EXPECT_EQ(PointReadout(100, 32768.1, 22050), "");
}

TEST(EnvelopeTextTest, TitlesNameCarrierModulatorAndFilterUse) {
  SoundParameters p;
  EXPECT_EQ(EnvelopeTitle(1, p), " Tone");
  EXPECT_EQ(EnvelopeTitle(2, p), " Noise");
  EXPECT_EQ(EnvelopeTitle(3, p), " Overtone A");
  EXPECT_EQ(EnvelopeTitle(4, p), " Overtone B");
  EXPECT_EQ(EnvelopeTitle(5, p), " Noise Band 1");
  EXPECT_EQ(EnvelopeTitle(6, p), " Noise Band 2");
  EXPECT_EQ(EnvelopeTitle(7, p), " Filter (overtones only)");
  // Numbers outside 1 to 7 give an empty title.
  EXPECT_EQ(EnvelopeTitle(0, p), "");
  EXPECT_EQ(EnvelopeTitle(8, p), "");

  p.comOMethod = 2;
  p.MasterFilter = 1;
  EXPECT_EQ(EnvelopeTitle(3, p), " Overtone A (Carrier)");
  EXPECT_EQ(EnvelopeTitle(4, p), " Overtone B (Modulator)");
  EXPECT_EQ(EnvelopeTitle(7, p), " Filter");
}

}  // namespace
}  // namespace boomforge
