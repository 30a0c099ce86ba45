// SPDX-License-Identifier: MIT
#include "ui/display_texts.h"

#include <gtest/gtest.h>

namespace boomforge {
namespace {

// Pins the texts and numbers the windows show, with no window or QApplication involved. Each test
// calls plain functions from ui/display_texts.h and compares their results with fixed values. Most
// cases sit at the edges, where a readout rounds, a name changes or an argument leaves its range.
TEST(DisplayTexts, LevelReadoutWorksOnTheSquareOfTheSlider) {
  EXPECT_EQ(LevelReadout(1), "-90.3 dB");
  // 128 squared is 16384, half of 32767 and so about -6.0 dB.
  EXPECT_EQ(LevelReadout(128), "-6.0 dB");
  // The value rounds to zero and must lose its minus sign.
  EXPECT_EQ(LevelReadout(181), "0.0 dB");  // 32761 / 32767 is -0.0016 dB
}

TEST(DisplayTexts, DistortionIsTheNegatedSliderInWholeDecibels) {
  EXPECT_EQ(DistortionText(0), "0 dB");
  EXPECT_EQ(DistortionText(12), "-12 dB");
  EXPECT_EQ(DistortionText(60), "-60 dB");
}

TEST(DisplayTexts, NamesChangeAtTheirThresholds) {
  // The pairs straddle each change: -81 is still Pink and -80 is Blush. The bounds are not
  // symmetric, as White runs from -20 to 19.
  const std::pair<int, const char*> colours[] = {{-100, "Pink"}, {-81, "Pink"}, {-80, "Blush"},
                                                 {-21, "Blush"}, {-20, "White"}, {19, "White"},
                                                 {20, "Azure"}, {79, "Azure"}, {80, "Cyan"},
                                                 {100, "Cyan"}};
  for (const auto& [slope, name] : colours) EXPECT_EQ(NoiseColourName(slope), name) << slope;
  const std::pair<int, const char*> droops[] = {{0, "Linear"}, {1, "Linear"}, {2, "Slow"},
                                                {24, "Slow"},  {25, "Exp"},   {65, "Exp"},
                                                {66, "Fast"},  {100, "Fast"}};
  for (const auto& [droop, name] : droops) EXPECT_EQ(DroopName(droop), name) << droop;
  EXPECT_EQ(OvertoneParamName(0), "Balance");
  EXPECT_EQ(OvertoneParamName(1), "Drive");
  EXPECT_EQ(OvertoneParamName(2), "Drive");
}

// The entry is 12 * state + key, where the state adds 1 for Shift, 2 for Ctrl and 4 for Alt: key
// 11 with state 7 gives 84 + 11 = 95. A key outside 0 to 11 gives -1.
TEST(DisplayTexts, FunctionKeyEntryCountsTwelvePerShiftState) {
  EXPECT_EQ(FunctionKeyEntry(0, 0), 0);    // F1
  EXPECT_EQ(FunctionKeyEntry(11, 0), 11);  // F12
  EXPECT_EQ(FunctionKeyEntry(0, 1), 12);   // Shift+F1
  EXPECT_EQ(FunctionKeyEntry(2, 2), 26);   // Ctrl+F3
  EXPECT_EQ(FunctionKeyEntry(11, 7), 95);  // Shift+Ctrl+Alt+F12
  EXPECT_EQ(FunctionKeyEntry(-1, 0), -1);
  EXPECT_EQ(FunctionKeyEntry(12, 0), -1);
}

TEST(DisplayTexts, CommandLineJoinsItsWordsWithOneBlank) {
  EXPECT_EQ(CommandLineText({}), "");
  // A path with blanks that was not quoted arrives in pieces, and joining them restores it.
  EXPECT_EQ(CommandLineText({"/tmp/my", "kit/kick", "1.bf"}), "/tmp/my kit/kick 1.bf");
}

TEST(DisplayTexts, OnlyALoneHelpOrVersionOptionKeepsTheWindowClosed) {
  using R = CommandLineRequest;
  // An option counts only as the sole word. A file whose name looks like one can still be opened
  // as "./--help".
  const std::pair<std::vector<std::string>, R> cases[] = {
      {{}, R::kWindow},
      {{"--help"}, R::kHelp},
      {{"-h"}, R::kHelp},
      {{"--version"}, R::kVersion},
      {{"./--help"}, R::kWindow},
      {{"--help", "me.bf"}, R::kWindow},  // one path with a blank
      {{"kick.bf"}, R::kWindow},
  };
  for (const auto& [words, request] : cases)
    EXPECT_EQ(RequestOf(words), request) << CommandLineText(words);
}

TEST(DisplayTexts, CaptionAfterALoadNamesKitAndSound) {
  // The folder name stays as written, while the file name loses its extension and keeps one
  // capital.
  EXPECT_EQ(LoadedCaption("/x/ROCK/KICK1.BF"), "ROCK Kick1 - Thumpwright");
}

TEST(DisplayTexts, NameCharactersAreLettersDigitsUnderscoreMinusAndBackspace) {
  for (const char32_t ok : {U'a', U'z', U'A', U'Z', U'0', U'9', U'_', U'-', char32_t{8}})
    EXPECT_TRUE(IsNameCharacter(ok)) << static_cast<int>(ok);
  // 22 is the character Ctrl+V sends. Letters outside ASCII are refused too.
  for (const char32_t bad : {U' ', U'.', U'/', U'\\', char32_t{22}, U'é', U'ß', U'~', U'@'})
    EXPECT_FALSE(IsNameCharacter(bad)) << static_cast<int>(bad);
}

}  // namespace
}  // namespace boomforge
