// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

#include "model/envelope.h"
#include "ui/layout_table.h"

namespace boomforge {

// Inner area of envbox in twips and pixels; one level unit is one pixel high.
inline constexpr int kViewInnerWidthTwips = layout::kEnvbox.width - 2 * layout::kEnvboxBorder;
inline constexpr int kViewInnerHeightTwips = layout::kEnvbox.height - 2 * layout::kEnvboxBorder;
inline constexpr int kViewInnerWidth = kViewInnerWidthTwips / layout::kTwipsPerPixel;
inline constexpr int kViewInnerHeight = kViewInnerHeightTwips / layout::kTwipsPerPixel;
inline constexpr double kLevelTop = 103;     // level at the top edge
inline constexpr double kLevelHeight = 106;  // levels from top to bottom edge
inline constexpr int kMaxInsertSlot = 16;    // inserting stops at 17 points
inline constexpr double kReadoutScale = 327.67;  // level 100 reads as 32767

struct DisplayRange {
  std::string_view text;
  double scaleWidth;  // samples across the view
};

// DisplayRangeIndex 0..8, from the longest range to the shortest.
inline constexpr std::array<DisplayRange, 9> kDisplayRanges{{
    {"10 sec", 441000},
    {"5 sec", 220500},
    {"2 sec", 88200},
    {"1 sec", 44100},
    {"500 ms", 22050},
    {"200 ms", 8820},
    {"100 ms", 4410},
    {"50 ms", 2205},
    {"20 ms", 882},
}};
inline constexpr int kStartupRangeIndex = 4;

// DisplayRangeIndex after a step, held to 0..8.
int StepRangeIndex(int index, int step);

// The envelope a section box shows (sections 0..4); 0 for any other section.
int SectionEnvelope(int section);

// The envelope after stepping from current by step, with wrap-around 1..7.
int SteppedEnvelope(int current, int step);

// Half of a step image hit at x pixels from its left edge: 0 left, 1 right.
int StepperHalf(double xPixels);

// Time tolerance of the hit test and half width of a point's square.
inline double Tolerance(double scaleWidth) { return scaleWidth / 150; }

struct ViewPoint {
  double time = 0;
  double level = 0;
};

// View coordinates of a position in pixels from the inner area's top-left
// corner, and back.
ViewPoint PixelToView(double px, double py, double scaleWidth);
double TimeToPixel(double time, double scaleWidth);
double LevelToPixel(double level);

// Slot of the last point of a row (the slot before its end mark).
int LastPointSlot(const EnvelopeRow& row);

// The point of a drag and the limits of its time, fixed when it starts.
struct Drag {
  int point = -1;
  double minTime = 0;
  double maxTime = 0;
};

struct PressResult {
  bool inserted = false;  // a new point was put at the press
  bool refused = false;   // the row is full: beep
  Drag drag;              // point -1 when nothing is dragged
};

// A mouse press at view coordinates (x, y): hits a point (later points win) or,
// with the left button on empty space, inserts one; the point hit or inserted
// starts a drag.
PressResult PressEnvelope(EnvelopeRow& row, double x, double y, bool leftButton,
                          double scaleWidth);

enum class DragOutcome { kMoved, kRemoved, kKept };

struct DragResult {
  DragOutcome outcome = DragOutcome::kKept;
  ViewPoint point;  // where a moved point now is
};

// A mouse move during a drag: moves the point within its limits, or removes it
// when the pointer is well outside the view (first and last points refuse).
// Ends the drag on removal.
DragResult DragEnvelope(EnvelopeRow& row, Drag& drag, double x, double y);

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Top-left corner of the Wave menu for a release at view coordinates (x, y);
// windowLeft and windowTop are mainform's outer corner (its frame's) on the
// screen in pixels. The formula takes the view's left edge and height, not its top.
ScreenPoint WaveMenuPosition(int windowLeft, int windowTop, double x, double y,
                             double scaleWidth);

}  // namespace boomforge
