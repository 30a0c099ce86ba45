#include "synth/frequency_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "synth/number_text.h"
#include "synth/wave_shape.h"

namespace boomforge {
namespace {

struct NoteCase {
  const char* text;
  double hz;            // untuned
  const char* boxAfter;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NoteText : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteText, GivesItsFrequencyAndRewritesTheBox) {
  const NoteCase c = GetParam();
  std::string box = c.text;
  const std::optional<double> hz = UntunedFrequency(box);
  ASSERT_TRUE(hz.has_value()) << c.text;
  EXPECT_NEAR(*hz, c.hz, 0.005) << c.text;
  EXPECT_EQ(box, c.boxAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NoteText,
    testing::Values(NoteCase{"A3", 440.0, "440.00"}, NoteCase{"a3", 440.0, "440.00"},
                    NoteCase{"C#3", 277.18, "277.18"}, NoteCase{"Db3", 277.18, "277.18"},
                    NoteCase{"C3", 261.63, "261.63"}, NoteCase{"A3+50", 452.89, "452.89"},
                    NoteCase{"A3-50", 452.89, "452.89"}, NoteCase{"C-1", 16.35, "16.35"},
                    NoteCase{"Bb2", 233.08, "233.08"},
                    // plain numbers keep their text
                    NoteCase{"1000", 1000, "1000"}, NoteCase{"", 0, ""},
                    NoteCase{" A3", 0, " A3"}, NoteCase{"120.5Hz", 120.5, "120.5Hz"},
                    NoteCase{"xyz", 0, "xyz"}));

TEST(FrequencyText, NoteWithoutOctaveFailsAndKeepsTheBox) {
  for (const char* text : {"C", "bass", "G#"}) {
    std::string box = text;
    EXPECT_FALSE(UntunedFrequency(box).has_value()) << text;
    EXPECT_EQ(box, text);
  }
}

TEST(FrequencyText, TuningMultipliesEveryFrequency) {
  std::string box = "1000";
  EXPECT_NEAR(*FrequencyFromText(box, "12"), 2000, 2000 * 1e-7);
  box = "A3";
  EXPECT_NEAR(*FrequencyFromText(box, "-12"), 220, 220 * 1e-6);
  EXPECT_EQ(box, "440.00");  // the box holds the untuned frequency
  box = "1000";
  EXPECT_DOUBLE_EQ(*FrequencyFromText(box, " 0.00 "), 1000);
}

TEST(FrequencyText, TuningThatIsNotANumberFails) {
  for (const char* tuning : {"abc", "12x", "", "1e999"}) {
    std::string box = "A3";
    EXPECT_FALSE(FrequencyFromText(box, tuning).has_value()) << tuning;
    EXPECT_EQ(box, "440.00");  // the note is still rewritten
  }
}

TEST(NumberText, WholeTextMustBeANumber) {
  EXPECT_EQ(WholeTextNumber("100.0"), 100.0);
  EXPECT_EQ(WholeTextNumber(" 100 "), 100.0);
  EXPECT_EQ(WholeTextNumber("-2.5e1"), -25.0);
  EXPECT_EQ(WholeTextNumber("+7"), 7.0);
  EXPECT_FALSE(WholeTextNumber("12x").has_value());
  EXPECT_FALSE(WholeTextNumber("").has_value());
  EXPECT_FALSE(WholeTextNumber("1 2").has_value());
  EXPECT_FALSE(WholeTextNumber(".").has_value());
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
  EXPECT_NEAR(WaveShape(c.x, c.wave), c.value, 1e-6) << "x " << c.x << " wave " << c.wave;
}

constexpr double kPi = 3.14159265358979;

INSTANTIATE_TEST_SUITE_P(
    Waves, WaveValue,
    testing::Values(WaveCase{kPi / 2, 0, 1}, WaveCase{kPi, 1, 1}, WaveCase{0, 1, -1},
                    WaveCase{kPi / 2, 2, 0}, WaveCase{kPi, 2, 1}, WaveCase{0, 2, -1},
                    WaveCase{-kPi / 2, 2, 0}, WaveCase{0, 3, -1}, WaveCase{kPi, 3, 0},
                    WaveCase{7 * kTwoPi + kPi / 2, 3, -0.5}, WaveCase{1, 4, 1},
                    WaveCase{-1, 4, -1}, WaveCase{0, 4, 0}, WaveCase{1, 9, 1}));

}  // namespace
}  // namespace boomforge
