// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace boomforge {

inline constexpr std::string_view kStartCaption = "Boomforge - Additive Thumpwright v1.2";

// txtLev(i): the slider works on the square root of the amplitude.
std::string LevelReadout(int sliderValue);
// txtDist: the negated clipping gain, "0 dB" .. "-60 dB".
std::string DistortionText(int sliderValue);
// Label4 from sliNSlope (-100..100).
std::string NoiseColourName(int slope);
// Label1 from sliTDroop (0..100).
std::string DroopName(int droop);
// txtOParam: what sliOParam controls under the overtone method (list index).
std::string OvertoneParamName(int method);

// A label that shows a parameter control's value as text.
struct Readout {
  std::string_view control;  // the parameter's control ("sliLev(0)")
  std::string_view label;    // the label it rewrites ("txtLev(0)")
  std::string (*text)(int value);
};
// Every read-out of the window, rewritten whenever its control changes.
std::span<const Readout> Readouts();

// Caption after a load: "ROCK Kick1 - Thumpwright"; a refused file leaves the application title.
std::string LoadedCaption(std::string_view path);

// fileList entry chosen by a function key: index 0..11 (F1..F12) and shift
// state (Shift 1, Ctrl 2, Alt 4); -1 for any other index.
inline constexpr int kFunctionKeyCount = 12;
int FunctionKeyEntry(int keyIndex, int shiftState);

// The whole command line after the program name, its words joined by one blank.
std::string CommandLineText(const std::vector<std::string>& arguments);

// What a command line asks of the program: the window (loading the line as a
// sound file when it is not empty), or a text and no window. Only a lone
// "--help", "-h" or "--version" asks for a text, so "./--help" loads a file of that name.
enum class CommandLineRequest { kWindow, kHelp, kVersion };
CommandLineRequest RequestOf(const std::vector<std::string>& arguments);

// Characters the name dialog lets through: letters, digits, "_", "-" and backspace.
bool IsNameCharacter(char32_t code);
inline constexpr int kNameLength = 8;

}  // namespace boomforge
