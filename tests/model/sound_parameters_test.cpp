// SPDX-License-Identifier: MIT
#include "model/sound_parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace boomforge {
namespace {

// Checks the table that ties each control to its key in the sound file, its range, its steps and
// its two defaults, and then the functions that turn text into control values. The expected layout
// and values are spelled out here in full, so a change to the table fails until it is repeated in
// the tests. The lookups by file key and by control name are checked against the same table
// entries. The last two tests cover the questions asked of the section boxes: whether a change
// makes a render stale, and whether the sound has a source.
struct FileKeys {
  std::string_view section;
  std::vector<std::string_view> keys;
};

// The sections and keys of the sound file, in the order the writer produces them.
const std::vector<FileKeys> kFileLayout = {
    {"General", {"Comment", "Tuning", "Stretch", "Filter", "HighPass", "FilterEnv"}},
    {"Tone", {"On", "Level", "F1", "F2", "Droop", "Phase", "Envelope"}},
    {"Noise", {"On", "Level", "Slope", "Envelope"}},
    {"Overtones",
     {"On", "Level", "F1", "Wave1", "Track1", "F2", "Wave2", "Track2", "Filter", "Method", "Param",
      "Envelope1", "Envelope2"}},
    {"NoiseBand", {"On", "Level", "F", "dF", "Envelope"}},
    {"NoiseBand2", {"On", "Level", "F", "dF", "Envelope"}},
    {"Distortion", {"On", "Clipping", "Bits", "Rate"}},
};

TEST(ParameterTable, HoldsEveryKeyOfTheFileOnceInFileOrder) {
  std::vector<std::pair<std::string_view, std::string_view>> expected;
  for (const FileKeys& s : kFileLayout)
    for (std::string_view key : s.keys) expected.emplace_back(s.section, key);

  std::vector<std::pair<std::string_view, std::string_view>> actual;
  std::set<std::string_view> controls;
  for (const ParameterInfo& info : ParameterTable()) {
    actual.emplace_back(info.fileSection, info.fileKey);
    // insert() reports false in second when the name is already there, so one control tied to two
    // keys fails here.
    EXPECT_TRUE(controls.insert(info.control).second) << "control twice: " << info.control;
    // Addresses are compared and not contents, so both lookups must lead to this very entry of the
    // table.
    EXPECT_EQ(FindParameter(info.fileSection, info.fileKey), &info);
    EXPECT_EQ(FindControl(info.control), &info);
  }
  EXPECT_EQ(actual, expected);
  // A sound file carries a version line, but no control holds it, so it has no place in the table.
  EXPECT_EQ(FindParameter("General", "Version"), nullptr);
  // This lookup minds letter case, although reading a sound file accepts names such as [tone] and
  // level.
  EXPECT_EQ(FindParameter("tone", "level"), nullptr);
}

// startup is the value in a new sound, and missing is the value used when a file lacks the key.
// They are separate because they can differ: the tone box starts as "1" but loads as "0" from a
// file without it.
struct Expected {
  std::string_view section, key, control;
  ParamKind kind;
  int minimum, maximum, smallStep, largeStep;
  std::string_view startup, missing;
};

TEST(ParameterTable, RangesStepsStartupAndMissingValuesAreTheDocumentedOnes) {
  using K = ParamKind;
  // startup and missing differ for the tone and noise boxes, Phase, the overtones' F2 and Method,
  // both noise band frequencies and the envelopes. Steps other than 0 belong to scroll controls
  // alone, and Slope is the one with a small step of 2.
  const std::vector<Expected> cases = {
      {"General", "Comment", "comment", K::Text, 0, 0, 0, 0, "", ""},
      {"General", "Tuning", "MasterTune", K::Text, 0, 0, 0, 0, "0.00", "0.00"},
      {"General", "Stretch", "MasterLength", K::Text, 0, 0, 0, 0, "100.0", "100.0"},
      {"General", "Filter", "MasterFilter", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"General", "HighPass", "chkHPF", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"General", "FilterEnv", "envelope 7", K::Envelope, 0, 0, 0, 0, "",
       "0,100 442000,100 443000,0"},
      {"Tone", "On", "chkOn(0)", K::Tick, 0, 1, 0, 0, "1", "0"},
      {"Tone", "Level", "sliLev(0)", K::Scroll, 1, 181, 1, 9, "128", "128"},
      {"Tone", "F1", "txtTF1", K::Text, 0, 0, 0, 0, "200", "200"},
      {"Tone", "F2", "txtTF2", K::Text, 0, 0, 0, 0, "120", "120"},
      {"Tone", "Droop", "sliTDroop", K::Scroll, 0, 100, 1, 10, "0", "0"},
      {"Tone", "Phase", "txtTPhase", K::Text, 0, 0, 0, 0, "0", "90"},
      {"Tone", "Envelope", "envelope 1", K::Envelope, 0, 0, 0, 0, "", "0,100 100,30 200,0"},
      {"Noise", "On", "chkOn(1)", K::Tick, 0, 1, 0, 0, "1", "0"},
      {"Noise", "Level", "sliLev(1)", K::Scroll, 1, 181, 1, 9, "128", "128"},
      {"Noise", "Slope", "sliNSlope", K::Scroll, -100, 100, 2, 10, "0", "0"},
      {"Noise", "Envelope", "envelope 2", K::Envelope, 0, 0, 0, 0, "", "0,100 100,30 200,0"},
      {"Overtones", "On", "chkOn(2)", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"Overtones", "Level", "sliLev(2)", K::Scroll, 1, 181, 1, 9, "128", "128"},
      {"Overtones", "F1", "txtOF1", K::Text, 0, 0, 0, 0, "200", "200"},
      {"Overtones", "Wave1", "comOW1", K::List, 0, 4, 0, 0, "0", "0"},
      {"Overtones", "Track1", "chkOTrack1", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"Overtones", "F2", "txtOF2", K::Text, 0, 0, 0, 0, "125", "120"},
      {"Overtones", "Wave2", "comOW2", K::List, 0, 4, 0, 0, "0", "0"},
      {"Overtones", "Track2", "chkOTrack2", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"Overtones", "Filter", "chkOFilter", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"Overtones", "Method", "comOMethod", K::List, 0, 2, 0, 0, "0", "2"},
      {"Overtones", "Param", "sliOParam", K::Scroll, 0, 100, 1, 10, "50", "50"},
      {"Overtones", "Envelope1", "envelope 3", K::Envelope, 0, 0, 0, 0, "", "0,100 100,30 200,0"},
      {"Overtones", "Envelope2", "envelope 4", K::Envelope, 0, 0, 0, 0, "", "0,100 100,30 200,0"},
      {"NoiseBand", "On", "chkOn(3)", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"NoiseBand", "Level", "sliLev(3)", K::Scroll, 1, 181, 1, 9, "128", "128"},
      {"NoiseBand", "F", "txtNF", K::Text, 0, 0, 0, 0, "630", "1000"},
      {"NoiseBand", "dF", "sliNdF", K::Scroll, 0, 100, 1, 10, "50", "50"},
      {"NoiseBand", "Envelope", "envelope 5", K::Envelope, 0, 0, 0, 0, "", "0,100 100,30 200,0"},
      {"NoiseBand2", "On", "chkOn(4)", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"NoiseBand2", "Level", "sliLev(4)", K::Scroll, 1, 181, 1, 9, "128", "128"},
      {"NoiseBand2", "F", "txtNF2", K::Text, 0, 0, 0, 0, "3150", "1000"},
      {"NoiseBand2", "dF", "sliNdF2", K::Scroll, 0, 100, 1, 10, "50", "50"},
      {"NoiseBand2", "Envelope", "envelope 6", K::Envelope, 0, 0, 0, 0, "", "0,100 100,30 200,0"},
      {"Distortion", "On", "chkOn(5)", K::Tick, 0, 1, 0, 0, "0", "0"},
      {"Distortion", "Clipping", "sliDist", K::Scroll, 0, 60, 1, 10, "0", "0"},
      {"Distortion", "Bits", "comDB", K::List, 0, 7, 0, 0, "0", "0"},
      {"Distortion", "Rate", "comDF", K::List, 0, 7, 0, 0, "0", "0"},
  };
  // The loop looks up only the rows listed here, so an extra table entry would go unnoticed
  // without this comparison of sizes.
  ASSERT_EQ(cases.size(), ParameterTable().size());
  for (const Expected& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + std::string(c.key));
    const ParameterInfo* info = FindParameter(c.section, c.key);
    // Must be fatal, because the checks below go through the pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->control, c.control);
    EXPECT_EQ(info->kind, c.kind);
    // Text and envelope entries have no range to compare, so the zeros in their rows are only
    // fillers.
    if (c.kind == K::Tick || c.kind == K::Scroll || c.kind == K::List) {
      EXPECT_EQ(info->minimum, c.minimum);
      EXPECT_EQ(info->maximum, c.maximum);
    }
    EXPECT_EQ(info->smallStep, c.smallStep);
    EXPECT_EQ(info->largeStep, c.largeStep);
    EXPECT_EQ(info->startup, c.startup);
    EXPECT_EQ(info->missing, c.missing);
  }
}

TEST(ParameterTable, StartupValuesAreTheDefaultsOfTheParameterSet) {
  const SoundParameters startup;
  for (const ParameterInfo& info : ParameterTable()) {
    // An envelope has no value in SoundParameters to compare, so only its number is checked. It
    // must lie between 1 and 7 to name a row of the envelope table.
    if (info.kind == ParamKind::Envelope) {
      EXPECT_GE(info.envelope, 1);
      EXPECT_LE(info.envelope, 7);
      continue;
    }
    EXPECT_EQ(ParameterText(info, startup), info.startup) << info.control;
  }
}

TEST(ParameterTable, FieldsAddressTheirOwnControl) {
  SoundParameters p;
  // Each value is put into one of several like-named fields. An entry tied to the wrong index or
  // to the neighbouring field, such as chkOn(4) or txtNF, would then read the wrong value.
  p.sliLev[3] = 77;
  p.chkOn[5] = 1;
  p.txtNF2 = "A4";
  EXPECT_EQ(FindControl("sliLev(3)")->IntValue(p), 77);
  EXPECT_EQ(FindControl("chkOn(5)")->IntValue(p), 1);
  EXPECT_EQ(FindControl("chkOn(4)")->IntValue(p), 0);
  EXPECT_EQ(FindControl("txtNF2")->TextValue(p), "A4");
  EXPECT_EQ(FindControl("txtNF")->TextValue(p), "630");
  // intField must refer to the field inside p itself, since values are set through it as well as
  // read.
  FindControl("comDF")->intField(p) = 6;
  EXPECT_EQ(p.comDF, 6);
}

TEST(ParameterTable, ListTextsAreExactLeadingBlanksIncluded) {
  using V = std::vector<std::string_view>;
  // std::span has no comparison operator, so the texts are copied into vectors first.
  auto asVector = [](std::span<const std::string_view> s) { return V(s.begin(), s.end()); };
  EXPECT_EQ(asVector(WaveListTexts()), (V{"Sine", "Sine\u00B2", "Tri", "Saw", "Square"}));
  EXPECT_EQ(asVector(MethodListTexts()),
            (V{"Add (A + B)", "Freq Mod (B > A)", "Ring Mod (A x B)"}));
  // One-digit entries start with a blank that brings them to the width of the two-digit ones. The
  // blank is part of the text and must not be trimmed.
  EXPECT_EQ(asVector(BitsListTexts()),
            (V{"[none]", "14 bit", "12 bit", "10 bit", " 8 bit", " 6 bit", " 4 bit", " 2 bit"}));
  EXPECT_EQ(asVector(RateListTexts()),
            (V{"[none]", "11 kHz", " 7 kHz", " 5 kHz", " 4 kHz", " 3 kHz", " 2 kHz", " 1 kHz"}));
  // The pointers are compared, so the control must use the shared list itself and not a copy with
  // equal texts.
  EXPECT_EQ(FindControl("comOW2")->listTexts.data(), WaveListTexts().data());
  // Eight texts match this control's range of 0 to 7, so each value it can hold has a text.
  EXPECT_EQ(FindControl("comDF")->listTexts.size(), 8u);
}

TEST(LeadingNumber, TakesTheNumberAtTheStartOfTheText) {
  // Blanks and tabs in front are skipped, and reading stops at the first character that cannot
  // continue the number. An exponent without digits is ignored, so "3e" gives 3 and "4e+" gives 4.
  // "0x1A" stops at the x and gives 0, "1,5" stops at the comma, and "inf" and "nan" are not
  // numbers here, unlike for strtod.
  const std::vector<std::pair<std::string_view, double>> cases = {
      {"128", 128},       {"  128  ", 128},  {"\t-12.5x", -12.5}, {"+7", 7},
      {"1e3", 1000},      {"2.5E-1", 0.25},  {"3e", 3},           {"4e+", 4},
      {".5", 0.5},        {"5.", 5},         {"", 0},             {"x12", 0},
      {"-", 0},           {".", 0},          {"- 5", 0},          {"12 34", 12},
      {"0x1A", 0},        {"inf", 0},        {"nan", 0},          {"1,5", 1},
      {"1e-400", 0},      {"00012", 12},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << text;
  // Values too large for a double become the largest finite one, not infinity, so later arithmetic
  // starts from a finite number. This must also hold for an exponent that does not fit in 32 bits
  // and for 500 digits without any exponent.
  EXPECT_EQ(LeadingNumber("1e400"), std::numeric_limits<double>::max());
  EXPECT_EQ(LeadingNumber("-1e99999999999"), -std::numeric_limits<double>::max());
  EXPECT_EQ(LeadingNumber(std::string(500, '9')), std::numeric_limits<double>::max());
  // Far below the smallest double, so the result is plain 0.
  EXPECT_EQ(LeadingNumber("0." + std::string(500, '0') + "1"), 0.0);
}

TEST(WholeTextNumber, TakesOnlyATextThatIsANumberFromEndToEnd) {
  // Follows the same number syntax as LeadingNumber, but nothing except blanks and tabs may stand
  // around the number.
  const std::vector<std::pair<std::string_view, double>> numbers = {
      {"100.0", 100}, {" 100 ", 100}, {"\t-2.5e1\t", -25}, {"+7", 7}, {".5", 0.5}, {"5.", 5}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(WholeTextNumber(text), value) << text;
  EXPECT_EQ(WholeTextNumber("1e400"), std::numeric_limits<double>::max());
  // "12x" and "3e" are refused although LeadingNumber reads 12 and 3 from them. The empty result
  // also keeps "no number" apart from a real 0.
  for (std::string_view text : {"12x", "3e", "", " ", "1 2", ".", "-", "x12", "inf", "nan", "0x1A", "1,5"}) {
    EXPECT_FALSE(WholeTextNumber(text).has_value()) << text;
  }
}

TEST(ControlValueFromText, ClampsTheLeadingNumberToTheControlsRange) {
  struct Case {
    std::string_view control, text;
    int value;
  };
  // The number is held to the range and cut towards zero: 128.9 gives 128 and -0.5 gives 0. A text
  // without a number counts as 0, and a level of 0 is raised to its minimum of 1. "1e400" reads as
  // the largest double, so the range must be applied before the conversion to int, which is
  // undefined for values that do not fit.
  const std::vector<Case> cases = {
      {"sliLev(0)", "500", 181}, {"sliLev(0)", "0", 1},     {"sliLev(0)", " 99 ", 99},
      {"sliLev(0)", "128.9", 128}, {"comOW1", "9", 4},     {"comOW1", "-3", 0},
      {"sliDist", "x", 0},       {"sliNSlope", "-250", -100}, {"sliNSlope", "-0.5", 0},
      {"chkOn(1)", "2", 1},      {"comOMethod", "1e9", 2},  {"sliOParam", "1e400", 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControlValueFromText(*FindControl(c.control), c.text), c.value)
        << c.control << " " << c.text;
  }
}

TEST(RenderIsStale, OnlyChangesOfTheWholeSoundOrOfASectionThatIsOnCount) {
  SoundParameters p;  // tone and noise on
  // With distortion on as well, three boxes are on and three are off, so both answers are tested
  // for single sections.
  p.chkOn[kSectionDistortion] = 1;
  const std::pair<int, bool> cases[] = {
      {kSectionWhole, true},  {kSectionTone, true},  {kSectionNoise, true},
      {kSectionOvertones, false}, {kSectionBand1, false}, {kSectionBand2, false},
      {kSectionDistortion, true},
  };
  for (const auto& [section, stale] : cases) EXPECT_EQ(RenderIsStale(p, section), stale) << section;
}

TEST(HasSource, AnyOfTheFiveSourcesButNotDistortion) {
  SoundParameters p;
  // Distortion works on a signal but makes none, so this box alone gives no source.
  p.chkOn = {0, 0, 0, 0, 0, 1};
  EXPECT_FALSE(HasSource(p));
  // The sources are the sections with a level slider, which fill the first five boxes. Each is
  // ticked alone to show that one is enough.
  for (int i = 0; i < kLevelCount; ++i) {
    p.chkOn = {0, 0, 0, 0, 0, 0};
    p.chkOn[static_cast<size_t>(i)] = 1;
    EXPECT_TRUE(HasSource(p)) << i;
  }
}

}  // namespace
}  // namespace boomforge
