// SPDX-License-Identifier: MIT
#include "ui/layout_table.h"

#include <array>

namespace boomforge::layout {
namespace {

// Holds the geometry, colours, captions and tab order of the main window and two small dialogs as
// compile-time tables. Small constexpr helpers fill in what controls of one kind share, so that a
// table row states only what differs. The accessors hand out views of these tables without
// copying, and code that builds a window walks them in order, which is also the stacking order
// from back to front.
constexpr uint32_t kTonePanel = 0xB8C0C8;
// Blue is the high byte and red the low one: 0xC0C0B0 is red 176, green 192, blue 192, a grey with
// a slight cyan tint.
constexpr uint32_t kOvertonePanel = 0xC0C0B0;
constexpr uint32_t kNoisePanel = 0xB0C0B0;
constexpr uint32_t kBandPanel = 0xC0B0C0;
constexpr uint32_t kGreyPanel = 0xB8B8B8;

using K = Kind;
using F = FontStyle;

// Each row gives left, top, width and height in twips. Shape1(5) at 1800, 2055 with size 2760 by
// 1650 becomes 120, 137 with size 184 by 110 pixels. The border is left to its default, dark grey.
constexpr std::array kPanels{
    Panel{"Shape1(5)", 1800, 2055, 2760, 1650, kTonePanel},
    Panel{"Shape1(4)", 1800, 3810, 2760, 2235, kOvertonePanel},
    Panel{"Shape1(0)", 4665, 90, 2745, 945, kNoisePanel},
    Panel{"Shape1(1)", 4665, 1125, 2745, 1305, kBandPanel},
    Panel{"Shape1(2)", 4665, 2520, 2745, 1290, kBandPanel},
    Panel{"Shape1(3)", 4665, 3900, 2745, 1050, kGreyPanel},
    Panel{"Shape1(6)", 4665, 5040, 2745, 1005, kGreyPanel},
};

// Dark top and left edges with light right and bottom ones make a box look sunken, as Line2 to
// Line5 do. The coloured panels need only the two light edges, drawn over their own dark border:
// Shape1(5) ends at 1800 + 2760 = 4560, so Line14 at 4545 covers its last pixel column. The final
// pair runs past both sides of the client area and forms a groove across the whole window.
constexpr std::array kLines{
    Line{"Line2", 60, 90, 4545, 90, kDarkGrey},
    Line{"Line3", 60, 90, 60, 1710, kDarkGrey},
    Line{"Line4", 4545, 1710, 4545, 90, kWhite},
    Line{"Line5", 75, 1725, 4545, 1725, kLightLine},
    Line{"Line10", 45, 2040, 1680, 2040, kDarkGrey},
    Line{"Line12", 45, 2040, 45, 2370, kDarkGrey},
    Line{"Line11", 1680, 2370, 1680, 2040, kWhite},
    Line{"Line13", 1665, 2370, 45, 2370, kLightLine},
    Line{"Line6", 60, 2445, 1680, 2445, kDarkGrey},
    Line{"Line9", 45, 2445, 45, 5610, kDarkGrey},
    Line{"Line7", 1680, 5610, 1680, 2445, kWhite},
    Line{"Line8", 60, 5610, 1680, 5610, kLightLine},
    Line{"Line14", 4545, 3690, 4545, 2040, kLightLine},
    Line{"Line21", 4530, 3690, 1800, 3690, kLightLine},
    Line{"Line15", 4545, 6030, 4545, 3795, kLightLine},
    Line{"Line22", 4530, 6030, 1800, 6030, kLightLine},
    Line{"Line20", 7395, 1020, 7395, 90, kLightLine},
    Line{"Line27", 7395, 1020, 4665, 1020, kLightLine},
    Line{"Line19", 7395, 2400, 7395, 1110, kLightLine},
    Line{"Line26", 7395, 2415, 4665, 2415, kLightLine},
    Line{"Line18", 7395, 3780, 7395, 2505, kLightLine},
    Line{"Line25", 7395, 3795, 4665, 3795, kLightLine},
    Line{"Line17", 7395, 4920, 7395, 3885, kLightLine},
    Line{"Line24", 7395, 4935, 4665, 4935, kLightLine},
    Line{"Line16", 7395, 6015, 7395, 5025, kLightLine},
    Line{"Line23", 7395, 6030, 4665, 6030, kLightLine},
    Line{"Line1(1)", -180, 6120, 8055, 6120, kDarkGrey},
    Line{"Line1(0)", -270, 6135, 8070, 6135, kLightLine},
};

// The blanks are kept as a count and appended by Caption(), so "Tone" with 27 blanks yields 31
// characters.
constexpr Control Section(std::string_view name, std::string_view caption, int blanks, int left,
                          int top, int width, int height, uint32_t panel) {
  return Control{name, K::CheckBox, left, top, width, height, caption, blanks, panel, F::Section,
                 Align::Left, true};
}

// The empty caption is the last value given; background, font and alignment keep the defaults of
// Control.
constexpr Control Scroll(std::string_view name, int left, int top, int width, int height) {
  return Control{name, K::ScrollBar, left, top, width, height, {}};
}

// Fits white, framed boxes in the regular font. The comment box differs in all three respects, so
// its row is written out in full.
constexpr Control Text(std::string_view name, int left, int top, int width, int height,
                       std::string_view text) {
  return Control{name, K::TextBox, left, top, width, height, text, 0, kWhite, F::Regular};
}

constexpr Control Combo(std::string_view name, int left, int top, int width, int height,
                        uint32_t back = kNoColour) {
  return Control{name, K::ComboBox, left, top, width, height, {}, 0, back, F::Regular};
}

// tinted is a parameter here because chkHPF is the one tick box that goes without it.
constexpr Control Tick(std::string_view name, std::string_view caption, int blanks, int left,
                       int top, int width, int height, uint32_t back, bool tinted) {
  return Control{name, K::CheckBox, left, top, width, height, caption, blanks, back, F::Bold,
                 Align::Left, tinted};
}

// kNoColour leaves the label transparent, so the panel beneath shows through.
constexpr Control Label(std::string_view name, std::string_view caption, int left, int top,
                        int width, int height, Align align = Align::Left, F font = F::Bold) {
  return Control{name, K::Label, left, top, width, height, caption, 0, kNoColour, font, align};
}

constexpr Control Button(std::string_view name, std::string_view caption, int left, int top,
                         int width, int height) {
  return Control{name, K::Button, left, top, width, height, caption, 0, kLightGrey};
}

// Later rows lie in front of earlier ones. That is why "nothing" comes before butPlay, whose
// rectangle covers it completely; swapping them would bring it into view. Names must be unique,
// since a lookup stops at the first match. Sizes need not be multiples of 15: a scroll bar 2000
// twips wide rounds to 133 pixels, the same as one of 1995.
constexpr std::array kControls{
    Section("chkOn(0)", "Tone", 27, 1920, 2100, 1980, 270, kTonePanel),
    Section("chkOn(1)", "Noise", 26, 4785, 135, 1995, 270, kNoisePanel),
    Section("chkOn(2)", "Overtones", 17, 1920, 3855, 1995, 270, kOvertonePanel),
    Section("chkOn(3)", "Noise Band 1", 11, 4785, 1170, 1995, 270, kBandPanel),
    Section("chkOn(4)", "Noise Band 2", 11, 4785, 2565, 1995, 270, kBandPanel),
    Section("chkOn(5)", "Distortion", 19, 4785, 3945, 1995, 255, kGreyPanel),

    Scroll("sliLev(0)", 1890, 2355, 1995, 255),
    Scroll("sliLev(1)", 4755, 390, 1995, 255),
    Scroll("sliLev(2)", 1890, 4110, 1995, 255),
    Scroll("sliLev(3)", 4755, 1425, 1995, 255),
    Scroll("sliLev(4)", 4755, 2820, 1995, 255),
    Scroll("sliTDroop", 1890, 3015, 1995, 255),
    Scroll("sliNSlope", 4755, 690, 2000, 255),
    Scroll("sliNdF", 4755, 2085, 2000, 255),
    Scroll("sliNdF2", 4755, 3480, 2000, 255),
    Scroll("sliDist", 4755, 4215, 2000, 255),
    Scroll("sliOParam", 1890, 5715, 1995, 255),

    Text("txtTF1", 1890, 2670, 780, 285, "200"),
    Text("txtTF2", 3120, 2670, 765, 285, "120"),
    Text("txtTPhase", 1890, 3330, 780, 285, "0"),
    Text("txtOF1", 1890, 4770, 780, 285, "200"),
    Text("txtOF2", 3105, 4770, 780, 285, "125"),
    Text("txtNF", 4755, 1740, 765, 285, "630"),
    Text("txtNF2", 4755, 3135, 765, 285, "3150"),
    Text("MasterTune", 5790, 5115, 720, 285, "0.00"),
    Text("MasterLength", 5790, 5460, 720, 285, "100.0"),
    Control{"comment", K::TextBox, 405, 6300, 4815, 285, "", 0, kLightGrey, F::Bold, Align::Left,
            false, false},

    Combo("comOW1", 1890, 4410, 780, 315),
    Combo("comOW2", 3090, 4410, 795, 315),
    Combo("comOMethod", 1905, 5340, 1740, 315, kWhite),
    Combo("comDB", 4755, 4545, 960, 315),
    Combo("comDF", 5775, 4545, 975, 315),
    Combo("kitList", 60, 2055, 1620, 315),

    Tick("chkOTrack1", "&tracking", 7, 1890, 5100, 1185, 195, kOvertonePanel, true),
    Tick("chkOTrack2", "&tracking", 7, 3105, 5100, 1185, 195, kOvertonePanel, true),
    Tick("chkOFilter", "&Filter", 5, 3705, 5400, 840, 210, kOvertonePanel, true),
    Tick("chkHPF", "&High pass", 0, 5280, 5775, 975, 210, kGreyPanel, false),
    Tick("MasterFilter", "&Filter", 4, 6330, 5775, 750, 210, kGreyPanel, true),

    Label("txtLev(0)", "-6.0 dB", 3915, 2370, 630, 240),
    Label("txtLev(1)", "-6.0 dB", 6780, 420, 645, 240),
    Label("txtLev(2)", "-6.0 dB", 3915, 4125, 615, 240),
    Label("txtLev(3)", "-6.0 dB", 6780, 1455, 615, 240),
    Label("txtLev(4)", "-6.0 dB", 6780, 2850, 615, 240),
    Label("Label2", "Hz to", 2640, 2700, 495, 285, Align::Centre),
    Label("Label3", "Hz", 3915, 2700, 495, 285),
    Label("Label1", "Linear", 3915, 3045, 630, 285),
    Label("Label5", "degrees phase at start", 2700, 3360, 1710, 285),
    Label("Label6(0)", "A", 2730, 4440, 255, 270, Align::Left, F::BoldItalic),
    Label("Label6(1)", "B", 3930, 4440, 285, 270, Align::Left, F::BoldItalic),
    Label("label94", "Hz", 2700, 4800, 360, 285),
    Label("Label7", "Hz", 3915, 4800, 495, 285),
    Label("txtOParam", "Balance", 3915, 5745, 630, 285),
    Label("Label4", "White", 6795, 720, 615, 240),
    Label("Label10", "Hz centre frequency", 5550, 1770, 1755, 285),
    Label("Label11", "Width", 6795, 2115, 600, 240),
    Label("Label9", "Hz centre frequency", 5550, 3165, 1755, 285),
    Label("Label8", "Width", 6795, 3510, 600, 255),
    Label("txtDist", "0 dB", 6780, 4245, 615, 240),
    Label("Label12(0)", "Pitch shift:", 4800, 5145, 945, 255, Align::Right),
    Label("Label12(1)", "semitones", 6525, 5145, 795, 255),
    Label("Label12(3)", "Timestretch:", 4680, 5475, 1065, 255, Align::Right),
    Label("Label12(2)", "percent", 6525, 5475, 765, 255),

    Control{"fileList", K::ListBox, 60, 2460, 1620, 3150, {}, 0, kWhite},
    Button("butLoad", "&Load", 45, 5685, 810, 345),
    Button("butSave", "&Save", 900, 5685, 795, 345),

    Button("butHelp", "?", 45, 6225, 300, 330),
    Control{"warning", K::Picture, 5250, 6180, 450, 450, {}, 0, kLightGrey},
    Button("nothing", "Command1", 5835, 6255, 615, 240),
    Button("butPlay", "&Play", 5685, 6210, 840, 345),
    Button("butExit", "E&xit", 6570, 6210, 840, 345),
};

// Every main control except the labels and the warning picture appears here once, spelled exactly
// as in kControls. The size is written out, so one name too many fails to compile, but one too few
// leaves an empty name at the end without any error. The order follows the sections, with
// Overtones before Noise, and so differs from the stacking order.
constexpr std::array<std::string_view, 45> kTabOrder{
    "butPlay",   "nothing",    "butExit",    "kitList",    "fileList",   "butLoad",
    "butSave",   "chkOn(0)",   "sliLev(0)",  "txtTF1",     "txtTF2",     "sliTDroop",
    "txtTPhase", "chkOn(2)",   "sliLev(2)",  "comOW1",     "txtOF1",     "chkOTrack1",
    "comOW2",    "txtOF2",     "chkOTrack2", "comOMethod", "chkOFilter", "sliOParam",
    "chkOn(1)",  "sliLev(1)",  "sliNSlope",  "chkOn(3)",   "sliLev(3)",  "txtNF",
    "sliNdF",    "chkOn(4)",   "sliLev(4)",  "txtNF2",     "sliNdF2",    "chkOn(5)",
    "sliDist",   "comDB",      "comDF",      "MasterTune", "MasterLength", "MasterFilter",
    "butHelp",   "comment",    "chkHPF",
};

// Coordinates are relative to the dialog, 1695 by 975 twips. Both buttons are 48 by 23 pixels, and
// the right one ends at 870 + 720 = 1590, inside that width.
constexpr std::array kFileForm{
    Control{"txt", K::TextBox, 180, 135, 1335, 285, "", 0, kWhite, F::Regular},
    Button("Command1", "Ok", 90, 540, 720, 345),
    Button("Command2", "Cancel", 870, 540, 720, 345),
};

// bar and bargraph share left, top and height, so widening bar alone fills the graph from the
// left. It starts at 15 twips, one pixel, which is also the least that SetProgress allows. Its
// colour 0xFF0000 is blue in this byte order. The two unfilled shapes are outlines one pixel apart
// vertically, which gives the graph its sunken edge.
constexpr std::array kGenShapes{
    Shape{"Shape3", 150, 240, 2985, 315, kNoColour, kLightLine},
    Shape{"bargraph", 165, 240, 2955, 300, kWhite, kBlack},
    Shape{"Shape2", 150, 225, 2970, 315, kNoColour, kDarkGrey},
    Shape{"bar", 165, 240, 15, 300, 0xFF0000, kBlack},  // in front of label
};

// The button ends at 2325 + 795 = 3120, in line with the right end of bargraph at 165 + 2955.
constexpr std::array kGenControls{
    Label("label", "", 180, 780, 2040, 315),
    Button("butCancel", "&Cancel", 2325, 705, 795, 345),
};

}  // namespace

// The spans refer to constants that last as long as the program, so callers may keep them.
std::span<const Panel> MainPanels() { return kPanels; }
std::span<const Line> MainLines() { return kLines; }
std::span<const Control> MainControls() { return kControls; }
std::span<const std::string_view> MainTabOrder() {
  return kTabOrder;
}

// A linear search for the exact, case-sensitive name, index included, as in "sliLev(0)". It
// returns a pointer into the table, or null for an unknown name. The envelope editor's controls
// are separate constants, so looking up "envbox" gives null.
const Control* FindMainControl(std::string_view name) {
  for (const Control& c : kControls)
    if (c.name == name) return &c;
  return nullptr;
}

// The dialog tables have no lookup by name; callers go through the rows or rely on their
// positions.
std::span<const Control> FileFormControls() { return kFileForm; }
std::span<const Shape> GenFormShapes() { return kGenShapes; }
std::span<const Control> GenFormControls() { return kGenControls; }

}  // namespace boomforge::layout
