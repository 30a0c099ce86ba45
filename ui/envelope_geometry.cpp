// SPDX-License-Identifier: MIT
#include "ui/envelope_geometry.h"

#include <algorithm>
#include <cmath>

namespace boomforge {
namespace {

using layout::kTwipsPerPixel;
constexpr double kRemoveAbove = 120;        // levels beyond which a drag removes its point
// The view spans levels 103 down to -3, so the pointer must go 17 levels above it or 13 below it
// before a point is dropped. Smaller overshoots only clamp the level.
constexpr double kRemoveBelow = -16;
constexpr double kLastPointMargin = 5;      // the last point stops this short of the right edge

// A negative time ends a row. A slot past the array counts as an end too, so scans that look one
// slot ahead stop without reading beyond the row.
bool IsEndMark(const EnvelopeRow& row, int slot) {
  return slot >= kEnvelopeSlots || row[static_cast<size_t>(slot)].time < 0;
}

// Both limits are strict. The time tolerance grows with the range, 147 samples at 22050 across the
// view, while the level tolerance stays at 3.
bool Hits(const EnvelopePoint& p, double x, double y, double tolerance) {
  return std::abs(x - p.time) < tolerance && std::abs(y - p.level) < 3;
}

// Integer division of a twips position as the screen calls take it.
int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips)) / kTwipsPerPixel; }

}  // namespace

int StepRangeIndex(int index, int step) {
  return std::clamp(index + step, 0, static_cast<int>(kDisplayRanges.size()) - 1);
}

int SectionEnvelope(int section) {
  constexpr std::array<int, 5> kSectionEnvelopes{kEnvTone, kEnvNoise, kEnvOvertoneA, kEnvBand1,
                                                 kEnvBand2};
  // The check comes before the cast, which would turn a negative section into a huge index.
  if (section < 0 || section >= static_cast<int>(kSectionEnvelopes.size())) return 0;
  return kSectionEnvelopes[static_cast<size_t>(section)];
}

// An overshoot of whatever size lands on the opposite end: 7 + 1 gives 1, but so does 6 + 3.
int SteppedEnvelope(int current, int step) {
  const int e = current + step;
  if (e < 1) return kEnvelopeCount;
  if (e > kEnvelopeCount) return 1;
  return e;
}

int StepperHalf(double xPixels) {
  // The image is 435 twips wide, so its last two pixels would give 2.
  return std::clamp(static_cast<int>(xPixels * kTwipsPerPixel / 200), 0, 1);
}

// Pixels count downwards and levels upwards, so row 0 is level 103 and the bottom edge is -3.
ViewPoint PixelToView(double px, double py, double scaleWidth) {
  return {px * scaleWidth / kViewInnerWidth, kLevelTop - py * kLevelHeight / kViewInnerHeight};
}

double TimeToPixel(double time, double scaleWidth) { return time * kViewInnerWidth / scaleWidth; }

double LevelToPixel(double level) { return (kLevelTop - level) * kViewInnerHeight / kLevelHeight; }

// Slot 0 is taken to be a point without a test, so the result is never negative. Times 0, 500, -1
// give slot 1.
int LastPointSlot(const EnvelopeRow& row) {
  int i = 0;
  while (!IsEndMark(row, i + 1)) ++i;
  return i;
}

PressResult PressEnvelope(EnvelopeRow& row, double x, double y, bool leftButton,
                          double scaleWidth) {
  const double tolerance = Tolerance(scaleWidth);
  PressResult result;
  int hit = -1;
  int after = 0;
  int i = 0;
  // The loop stops on the last point, which leaves its slot in i. That point is tested for a hit
  // separately and never becomes the insert position, so a new point goes in before it.
  for (; !IsEndMark(row, i + 1); ++i) {
    const EnvelopePoint& p = row[static_cast<size_t>(i)];
    if (Hits(p, x, y, tolerance)) hit = i;
    // With points at 0, 1000 and 5000, a press at 3000 leaves after at 1. The new point takes slot
    // 2 and the old last point moves to slot 3.
    if (x > p.time) after = i;
  }
  if (Hits(row[static_cast<size_t>(i)], x, y, tolerance)) hit = i;

  if (hit == -1 && leftButton) {
    if (i < kMaxInsertSlot) {
      EnvelopePoint& last = row[static_cast<size_t>(i)];
      // This must precede the shift, because last refers to slot i and the shift copies that slot
      // onwards. It keeps the times ascending when the press is to the right of the last point.
      if (x > last.time) last.time = x;
      // i + 1 is at most 16 here, so the end mark moves to slot 17 at most.
      for (int s = i + 1; s >= after + 1; --s)
        row[static_cast<size_t>(s + 1)] = row[static_cast<size_t>(s)];
      row[static_cast<size_t>(after + 1)] = {x, y};
      result.inserted = true;
      hit = after + 1;
      // The last point has moved one slot on. Without this step, the limits below would take the
      // wrong point for the last one.
      ++i;
    } else {
      result.refused = true;
    }
  }

  if (hit >= 0) {
    Drag& drag = result.drag;
    if (hit == 0) {
      // The first point can change its level but stays at time 0.
      drag.minTime = drag.maxTime = 0;
    } else if (hit == i) {
      drag.minTime = row[static_cast<size_t>(i - 1)].time;
      // On a short range this can lie before the previous point. With 882 samples across, the
      // limit is 877, and a previous point at 1000 then holds the dragged one at 1000.
      drag.maxTime = scaleWidth - kLastPointMargin;
    } else {
      drag.minTime = row[static_cast<size_t>(hit - 1)].time;
      drag.maxTime = row[static_cast<size_t>(hit + 1)].time;
    }
    drag.point = hit;
  }
  return result;
}

DragResult DragEnvelope(EnvelopeRow& row, Drag& drag, double x, double y) {
  DragResult result;
  if (drag.point < 0 || drag.point >= kEnvelopeSlots) return result;
  const bool lastPoint = IsEndMark(row, drag.point + 1);
  if (y < kRemoveBelow || y > kRemoveAbove) {
    if (drag.point > 0 && !lastPoint) {
      // The end mark is copied down as well. With the last point in slot 3, removing point 1 moves
      // slots 2, 3 and 4 to 1, 2 and 3.
      const int end = LastPointSlot(row) + 1;  // the end mark, at most slot 18
      for (int s = drag.point; s < end && s + 1 < kEnvelopeSlots; ++s)
        row[static_cast<size_t>(s)] = row[static_cast<size_t>(s + 1)];
      // Later moves with the button still down now do nothing. Otherwise they would drag the
      // neighbour that slid into this slot.
      drag.point = -1;
      result.outcome = DragOutcome::kRemoved;
    }
    return result;
  }
  // The last point is held at level 0 whatever the pointer does, so a drag changes only its time.
  if (y < 0 || lastPoint) y = 0;
  if (y > 100) y = 100;
  // The lower limit wins, so a point never passes the one before it.
  x = std::max(std::min(x, drag.maxTime), drag.minTime);
  row[static_cast<size_t>(drag.point)] = {x, y};
  result.outcome = DragOutcome::kMoved;
  result.point = {x, y};
  return result;
}

ScreenPoint WaveMenuPosition(int windowLeft, int windowTop, double x, double y,
                             double scaleWidth) {
  const double xTwips = x * kViewInnerWidthTwips / scaleWidth;
  // One level is one pixel high, so this is a height in twips, subtracted below because levels
  // grow upwards.
  const double yTwips = y * kTwipsPerPixel;
  return {TwipsToPixels(windowLeft * kTwipsPerPixel + layout::kEnvbox.left + xTwips) +
              layout::kWaveMenuOffsetX,
          TwipsToPixels(windowTop * kTwipsPerPixel + layout::kEnvbox.height - yTwips) +
              layout::kWaveMenuOffsetY};
}

}  // namespace boomforge
