// SPDX-License-Identifier: MIT
#include "ui/display_texts.h"

#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "ui/envelope_text.h"

namespace boomforge {

// Turns control values, file paths and command-line words into the texts and choices the window
// works with, without keeping any state between calls. Readouts ties a control's name to the label
// it drives and to the function here that words the value, so a new read-out needs a row in that
// table.
std::string LevelReadout(int sliderValue) {
  // Widened to double before squaring, so the product cannot overflow an int; position 50 passes
  // 2500.
  return LevelText(static_cast<double>(sliderValue) * sliderValue);
}

std::string DistortionText(int sliderValue) { return std::to_string(-sliderValue) + " dB"; }

std::string NoiseColourName(int slope) {
  // Each bound belongs to the name after it: -80 is Blush, -20 is White, 20 is Azure and 80 is
  // Cyan.
  if (slope < -80) return "Pink";
  if (slope < -20) return "Blush";
  if (slope < 20) return "White";
  if (slope < 80) return "Azure";
  return "Cyan";
}

std::string DroopName(int droop) {
  if (droop < 2) return "Linear";
  if (droop < 25) return "Slow";
  if (droop < 66) return "Exp";
  return "Fast";
}

std::string OvertoneParamName(int method) { return method == 0 ? "Balance" : "Drive"; }

std::span<const Readout> Readouts() {
  // Static storage keeps the returned span valid after the call.
  static constexpr Readout kReadouts[] = {
      {"sliLev(0)", "txtLev(0)", LevelReadout},  {"sliLev(1)", "txtLev(1)", LevelReadout},
      {"sliLev(2)", "txtLev(2)", LevelReadout},  {"sliLev(3)", "txtLev(3)", LevelReadout},
      {"sliLev(4)", "txtLev(4)", LevelReadout},  {"sliTDroop", "Label1", DroopName},
      {"sliNSlope", "Label4", NoiseColourName},  {"sliDist", "txtDist", DistortionText},
      {"comOMethod", "txtOParam", OvertoneParamName},
  };
  return kReadouts;
}

std::string LoadedCaption(std::string_view path) {
  return SoundTitle(path) + " - " + std::string(kAppTitle);
}

int FunctionKeyEntry(int keyIndex, int shiftState) {
  if (keyIndex < 0 || keyIndex >= kFunctionKeyCount) return -1;
  // Each shift state has its own block of 12 entries: F3 (index 2) with Ctrl (2) gives 2 + 12 * 2
  // = 26.
  return keyIndex + kFunctionKeyCount * shiftState;
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  return text;
}

CommandLineRequest RequestOf(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return CommandLineRequest::kWindow;
  if (arguments[0] == "--help" || arguments[0] == "-h") return CommandLineRequest::kHelp;
  if (arguments[0] == "--version") return CommandLineRequest::kVersion;
  return CommandLineRequest::kWindow;
}

bool IsNameCharacter(char32_t code) {
  return (code >= U'0' && code <= U'9') || (code >= U'a' && code <= U'z') ||
         (code >= U'A' && code <= U'Z') || code == U'_' || code == U'-' || code == 8;
}

}  // namespace boomforge
