// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace boomforge::layout {

// Geometry in twips from the top-left corner of the client area; colours as 0x00BBGGRR.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr uint32_t kNoColour = 0xFFFFFFFFu;
inline constexpr uint32_t kLightGrey = 0xC0C0C0;
inline constexpr uint32_t kDarkGrey = 0x808080;
inline constexpr uint32_t kLightLine = 0xE0E0E0;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

inline constexpr int kClientWidth = 7470;
inline constexpr int kClientHeight = 6600;
inline constexpr int kScreenLeft = 1230;
inline constexpr int kScreenTop = 780;

inline constexpr std::string_view kFontFamily = "Liberation Sans";
inline constexpr int kSectionUnderline = 2;  // pixels under a section box's caption

enum class Kind { Label, CheckBox, ScrollBar, TextBox, ComboBox, ListBox, Button, Picture };

enum class FontStyle {
  Bold,         // 8.25 pt bold
  Regular,      // 8.25 pt
  Section,      // 9.75 pt bold underlined
  BoldItalic,   // 9.75 pt bold italic
};

enum class Align { Left, Centre, Right };

struct Control {
  std::string_view name;
  Kind kind;
  int left, top, width, height;
  std::string_view caption;  // caption or initial text, UTF-8, without its trailing blanks
  int trailingBlanks = 0;
  uint32_t back = kNoColour;  // kNoColour: the kind's usual background (labels transparent)
  FontStyle font = FontStyle::Bold;
  Align align = Align::Left;
  bool tinted = false;        // painted light grey on displays of few colours
  bool frame = true;          // text boxes: single border

  std::string Caption() const { return std::string(caption) + std::string(trailingBlanks, ' '); }
};

struct Panel {
  std::string_view name;
  int left, top, width, height;
  uint32_t colour;
  uint32_t border = kDarkGrey;
};

struct Line {
  std::string_view name;
  int x1, y1, x2, y2;
  uint32_t colour;
};

// Rectangles of the small dialogs: outline only (fill kNoColour) or filled.
struct Shape {
  std::string_view name;
  int left, top, width, height;
  uint32_t fill;
  uint32_t border;
};

// mainform, in stacking order from back to front (panels, then lines, then controls).
std::span<const Panel> MainPanels();
std::span<const Line> MainLines();
std::span<const Control> MainControls();
// Controls that take the focus, in tab order (butLoad and butSave are in it but skipped by Tab).
std::span<const std::string_view> MainTabOrder();
const Control* FindMainControl(std::string_view name);

// The envelope editor's controls on mainform, made by the editor itself.
inline constexpr Control kEnvbox{"envbox", Kind::Picture, 75, 105, 4470, 1620, {}};
inline constexpr int kEnvboxBorder = 15;  // its single-line border
inline constexpr Control kEnvlab{"envlab", Kind::Label, 510, 1755, 2400, 240, {}};
inline constexpr Control kTxtEnvRange{"txtEnvRange", Kind::Label, 2805, 1755, 1260, 195, {},
                                      0, kNoColour, FontStyle::Bold, Align::Right};
inline constexpr Control kImgEnvSel{"imgEnvSel", Kind::Picture, 45, 1725, 435, 240, {}};
inline constexpr Control kImgEnvRange{"imgEnvRange", Kind::Picture, 4110, 1725, 435, 240, {}};
// The step images' greys: shadow, face, light; their edges are black.
inline constexpr uint32_t kStepShadow = 0x7B7B7B;
inline constexpr uint32_t kStepFace = 0xBDBDBD;
inline constexpr uint32_t kStepLight = 0xDEDEDE;

// Background colours of envelopes 1..7 (index 0 unused) on displays of many colours.
inline constexpr uint32_t kEnvelopeColours[8] = {0xC0C0C0, 0xC0E0FF, 0xC0FFC0, 0xFFC0C0,
                                                 0xFFC0C0, 0xFFC0FF, 0xFFC0FF, 0xC0C0C0};

// Where the pop-up menus open, in pixels from the point their formula gives.
inline constexpr int kMainMenuOffsetX = -3;
inline constexpr int kMainMenuOffsetY = 10;
inline constexpr int kWaveMenuOffsetX = -3;
inline constexpr int kWaveMenuOffsetY = 12;

// fileform
// Placed at these fractions of mainform's width and height from its corner.
inline constexpr double kFileFormLeftFraction = 0.08;
inline constexpr double kFileFormTopFraction = 0.6;
inline constexpr int kFileFormWidth = 1695;
inline constexpr int kFileFormHeight = 975;
std::span<const Control> FileFormControls();

// genform, shapes from back to front
inline constexpr int kGenFormWidth = 3315;
inline constexpr int kGenFormHeight = 1170;
inline constexpr int kGenFormLeft = 3135;
inline constexpr int kGenFormTop = 3870;
std::span<const Shape> GenFormShapes();
std::span<const Control> GenFormControls();

inline constexpr int Pixels(int twips) {
  return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                    : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

}  // namespace boomforge::layout
