// SPDX-License-Identifier: MIT
#include "synth/frequency_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace boomforge {
namespace {

// Checks the two text readers behind pitch. UntunedFrequency turns a note or a number into hertz
// and rewrites its argument when it has read a note; TuningFactor turns semitones into a
// multiplier. Both return an empty optional for text they reject, so the tests check has_value
// before they use the number.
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
  // All three begin with a note letter, so they are taken as notes and fail for want of an octave;
  // "xyz" above begins with no note letter and reads as the number 0.
  for (const char* text : {"C", "bass", "G#"}) {
    std::string box = text;
    EXPECT_FALSE(UntunedFrequency(box).has_value()) << text;
    EXPECT_EQ(box, text);
  }
}

TEST(FrequencyText, TuningIsASemitoneFactor) {
  // The last row depends on the rounded semitone ratio 1.0594631: an exact twelfth root of two
  // gives 0.23596858, which is outside the relative tolerance of 1e-7.
  for (const auto& [tuning, factor] : std::vector<std::pair<const char*, double>>{
           {"12", 2}, {"-12", 0.5}, {" 0.00 ", 1}, {"7", 1.4983071}, {"-2.5e1", 0.23596855}}) {
    const std::optional<double> f = TuningFactor(tuning);
    ASSERT_TRUE(f.has_value()) << tuning;
    EXPECT_NEAR(*f, factor, factor * 1e-7) << tuning;
  }
  EXPECT_EQ(TuningFactor("0"), 1.0);
}

TEST(FrequencyText, TuningThatIsNotANumberHasNoFactor) {
  // Trailing text rejects a tuning, while the frequency box accepts "120.5Hz" as 120.5.
  for (const char* tuning : {"abc", "12x", "", ".", "1e999"}) {
    EXPECT_FALSE(TuningFactor(tuning).has_value()) << tuning;
  }
}

}  // namespace
}  // namespace boomforge
