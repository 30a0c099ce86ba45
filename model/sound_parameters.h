// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace boomforge {

// Section indexes of chkOn / sliLev and of MarkChanged; -1 is the whole sound.
enum Section : int {
  kSectionWhole = -1,
  kSectionTone = 0,
  kSectionNoise = 1,
  kSectionOvertones = 2,
  kSectionBand1 = 3,
  kSectionBand2 = 4,
  kSectionDistortion = 5,
};

inline constexpr int kSectionCount = 6;  // chkOn(0..5)
inline constexpr int kLevelCount = 5;    // sliLev(0..4)

inline constexpr std::string_view kVersionText = "Boomforge v1.0";
inline constexpr std::string_view kAppTitle = "Thumpwright";

// Every parameter of one sound, held exactly as its window control holds it:
// tick boxes, scroll bars and list indexes as integers within their ranges,
// text boxes as their text (UTF-8). Members carry the names of the controls.
// Default member values are the start-up values.
struct SoundParameters {
  // General
  std::string comment;
  std::string MasterTune = "0.00";
  std::string MasterLength = "100.0";
  int MasterFilter = 0;
  int chkHPF = 0;

  std::array<int, kSectionCount> chkOn{1, 1, 0, 0, 0, 0};
  std::array<int, kLevelCount> sliLev{128, 128, 128, 128, 128};

  // Tone
  std::string txtTF1 = "200";
  std::string txtTF2 = "120";
  int sliTDroop = 0;
  std::string txtTPhase = "0";

  // Noise
  int sliNSlope = 0;

  // Overtones
  std::string txtOF1 = "200";
  int comOW1 = 0;
  int chkOTrack1 = 0;
  std::string txtOF2 = "125";
  int comOW2 = 0;
  int chkOTrack2 = 0;
  int chkOFilter = 0;
  int comOMethod = 0;
  int sliOParam = 50;

  // Noise bands
  std::string txtNF = "630";
  int sliNdF = 50;
  std::string txtNF2 = "3150";
  int sliNdF2 = 50;

  // Distortion
  int sliDist = 0;
  int comDB = 0;
  int comDF = 0;

  bool operator==(const SoundParameters&) const = default;
};

enum class ParamKind { Tick, Scroll, List, Text, Envelope };

// One row per key of the sound file, in the file's order (General/Version is
// not a parameter and is not in the table). The window's bindings, the file
// reader and writer and the tests all walk this table.
struct ParameterInfo {
  std::string_view fileSection;  // "General", "Tone", ...
  std::string_view fileKey;      // "Level", "Envelope1", ...
  std::string_view control;      // control name: "sliLev(0)", "txtTF1", "envelope 3"
  ParamKind kind;
  int section;                   // MarkChanged section of the control (-1 whole sound)
  int minimum = 0;               // Tick, Scroll, List
  int maximum = 0;
  int smallStep = 0;             // Scroll only
  int largeStep = 0;
  std::string_view startup;      // start-up value as text ("" for envelopes)
  std::string_view missing;      // default of the file reader
  std::span<const std::string_view> listTexts;  // List only
  int envelope = 0;              // Envelope only: 1..7
  bool marksChanged = true;      // false for the comment, whose edits mark nothing

  // Access to the field (Tick, Scroll, List: integer; Text: text).
  int& (*intField)(SoundParameters&) = nullptr;
  std::string& (*textField)(SoundParameters&) = nullptr;

  int IntValue(const SoundParameters& p) const {
    return intField(const_cast<SoundParameters&>(p));
  }
  const std::string& TextValue(const SoundParameters& p) const {
    return textField(const_cast<SoundParameters&>(p));
  }
};

// The whole parameter table in file order.
std::span<const ParameterInfo> ParameterTable();

// Row of the table by file section and key (exact spelling), or nullptr.
const ParameterInfo* FindParameter(std::string_view section, std::string_view key);
// Row of the table by control name ("sliLev(3)", "comOMethod"), or nullptr.
const ParameterInfo* FindControl(std::string_view control);

// List texts of the drop-down lists, exactly as the lists hold them.
std::span<const std::string_view> WaveListTexts();    // comOW1, comOW2
std::span<const std::string_view> MethodListTexts();  // comOMethod
std::span<const std::string_view> BitsListTexts();    // comDB
std::span<const std::string_view> RateListTexts();    // comDF

// The leading number of a text as the controls take it on load: blanks
// skipped, optional sign, digits, optional fraction and exponent; 0 when the
// text does not start with a number. Whole-number part for integer controls.
double LeadingNumber(std::string_view text);

// The value of a text that is a number from end to end, blanks around it
// allowed; nothing for any other text.
std::optional<double> WholeTextNumber(std::string_view text);

// Value that an integer control takes from a file text: its leading number,
// clamped to the control's range.
int ControlValueFromText(const ParameterInfo& info, std::string_view text);

// Writes the text form of one parameter (integers as plain decimal numbers).
std::string ParameterText(const ParameterInfo& info, const SoundParameters& p);

// Whether a change in section (kSectionWhole: the whole sound) makes the last
// render stale; a change in a section that is switched off does not.
bool RenderIsStale(const SoundParameters& p, int section);

// Whether any sound source (chkOn(0) to chkOn(4)) is on; distortion is none.
bool HasSource(const SoundParameters& p);

}  // namespace boomforge
