// SPDX-License-Identifier: MIT
#include "ui/envelope_geometry.h"

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace boomforge {

// Checks the envelope arithmetic on plain rows, with no widgets. PressEnvelope decides whether a
// press picks up a point, inserts one or is refused, and returns a Drag with the point's slot and
// time limits; DragEnvelope then applies each move to the same row until the point is removed.
// MakeRow and Points convert between point lists and rows that finish with an end mark. The
// remaining tests cover the pixel scale, the stepping of ranges and envelopes, and the position of
// the wave menu.
void PrintTo(const EnvelopePoint& p, std::ostream* os) {
  *os << "(" << p.time << ", " << p.level << ")";
}

namespace {

constexpr double kWidth = 22050;  // the start-up range, 500 ms

// The mark goes into the slot after the last point, so the list must be shorter than the row. The
// stale values expose code that reads or clears slots behind the mark.
EnvelopeRow MakeRow(const std::vector<EnvelopePoint>& points) {
  EnvelopeRow row{};
  for (auto& slot : row) slot = {7777, 55};  // stale contents beyond the end mark
  for (size_t i = 0; i < points.size(); ++i) row[i] = points[i];
  row[points.size()].time = kEndMark;
  return row;
}

// Leaves out everything from the end mark on. Comparing two rows directly also compares the stale
// slots, which is the stricter check used where nothing may change.
std::vector<EnvelopePoint> Points(const EnvelopeRow& row) {
  std::vector<EnvelopePoint> points;
  for (int i = 0; i <= LastPointSlot(row); ++i) points.push_back(row[static_cast<size_t>(i)]);
  return points;
}

// A row with n points, 100 samples apart, the last at level 0.
EnvelopeRow RowOf(int n) {
  std::vector<EnvelopePoint> points;
  for (int i = 0; i < n; ++i) points.push_back({100.0 * i, i + 1 == n ? 0.0 : 50.0});
  return MakeRow(points);
}

class EnvelopePressTest : public ::testing::Test {
 protected:
  EnvelopeRow row_ = MakeRow({{0, 100}, {1000, 10}, {3000, 0}});
};

TEST_F(EnvelopePressTest, LeftClickBetweenPointsInsertsUnclampedAndDragsIt) {
  // Level 101.5 is stored as given: a press does not clamp, while a later drag limits levels to 0
  // to 100.
  const PressResult r = PressEnvelope(row_, 2000, 101.5, true, kWidth);
  EXPECT_TRUE(r.inserted);
  EXPECT_FALSE(r.refused);
  EXPECT_EQ(Points(row_),
            (std::vector<EnvelopePoint>{{0, 100}, {1000, 10}, {2000, 101.5}, {3000, 0}}));
  EXPECT_EQ(row_[5].time, 7777) << "slots after the end mark keep their contents";
  EXPECT_EQ(r.drag.point, 2);
  // The limits are the times of the two neighbours at the moment of the press.
  EXPECT_EQ(r.drag.minTime, 1000);
  EXPECT_EQ(r.drag.maxTime, 3000);
}

TEST_F(EnvelopePressTest, LeftClickPastTheEndMovesTheLastPointThere) {
  const PressResult r = PressEnvelope(row_, 5000, 40, true, kWidth);
  EXPECT_TRUE(r.inserted);
  // The old end at 3000 moves to 5000 and keeps level 0, so two points share one time. That is
  // allowed, and the new point's upper limit is then its own time.
  EXPECT_EQ(Points(row_),
            (std::vector<EnvelopePoint>{{0, 100}, {1000, 10}, {5000, 40}, {5000, 0}}));
  EXPECT_EQ(r.drag.point, 2);
  EXPECT_EQ(r.drag.minTime, 1000);
  EXPECT_EQ(r.drag.maxTime, 5000);
}

TEST_F(EnvelopePressTest, PressNearAPointDragsItWithAnyButton) {
  const double tolerance = Tolerance(kWidth);  // 147 samples
  for (bool left : {true, false}) {
    EnvelopeRow row = row_;
    // 0.9 * 147 puts the press about 132 samples from the point, and level 12.9 is 2.9 away from
    // 10, so both distances are just inside the limits.
    const PressResult r = PressEnvelope(row, 1000 + tolerance * 0.9, 12.9, left, kWidth);
    EXPECT_FALSE(r.inserted);
    EXPECT_EQ(row, row_);
    EXPECT_EQ(r.drag.point, 1);
  }
  EnvelopeRow row = row_;
  EXPECT_TRUE(PressEnvelope(row, 1000, 13, true, kWidth).inserted) << "|dY| must be below 3";
}

TEST_F(EnvelopePressTest, LaterOfTwoMatchingPointsWins) {
  row_ = MakeRow({{0, 100}, {1000, 10}, {1050, 11}, {3000, 0}});
  // Both middle points are 25 samples and 0.5 levels away, so only their order can decide.
  EXPECT_EQ(PressEnvelope(row_, 1025, 10.5, true, kWidth).drag.point, 2);
}

TEST_F(EnvelopePressTest, OtherButtonOnEmptySpaceAddsNothing) {
  const EnvelopeRow before = row_;
  const PressResult r = PressEnvelope(row_, 2000, 50, false, kWidth);
  EXPECT_FALSE(r.inserted);
  EXPECT_FALSE(r.refused);
  EXPECT_EQ(r.drag.point, -1);
  EXPECT_EQ(row_, before);
}

TEST(EnvelopePointLimitTest, SeventeenPointsRefuseAnotherAndSixteenTakeOne) {
  EnvelopeRow full = RowOf(17);
  const EnvelopeRow before = full;
  // Time 850 is within tolerance of the points at 800 and 900, but level 80 is 30 above them, so
  // this counts as empty space and the full row is what refuses it.
  const PressResult refused = PressEnvelope(full, 850, 80, true, kWidth);
  EXPECT_TRUE(refused.refused);
  EXPECT_FALSE(refused.inserted);
  EXPECT_EQ(refused.drag.point, -1);
  EXPECT_EQ(full, before);

  EnvelopeRow sixteen = RowOf(16);
  // Sixteen points end at 1500, so this click lies past the end; the seventeenth point fills slot
  // 16 and the mark moves to slot 17.
  EXPECT_TRUE(PressEnvelope(sixteen, 20000, 80, true, kWidth).inserted);
  EXPECT_EQ(LastPointSlot(sixteen), 16);
  EXPECT_EQ(sixteen[17].time, kEndMark);
}

TEST(EnvelopePointLimitTest, RowWithoutEndMarkIsNeverReadOrWrittenPastSlot18) {
  EnvelopeRow row{};
  for (size_t i = 0; i < row.size(); ++i) row[i] = {10.0 * static_cast<double>(i), 50};
  EXPECT_EQ(LastPointSlot(row), 18);
  const EnvelopeRow before = row;
  EXPECT_TRUE(PressEnvelope(row, 5000, 80, true, kWidth).refused);
  EXPECT_EQ(row, before);
  // Built by hand because the press above was refused; 40 and 60 are the times of slots 4 and 6.
  Drag drag{5, 40, 60};
  EXPECT_EQ(DragEnvelope(row, drag, 50, -50).outcome, DragOutcome::kRemoved);
  // Removal shifts the later points down by one: slot 5 takes the 60 of slot 6, and slot 17 the
  // 180 of slot 18.
  EXPECT_EQ(row[5].time, 60);
  EXPECT_EQ(row[17].time, 180);
}

class EnvelopeDragTest : public ::testing::Test {
 protected:
  Drag Press(double x, double y) { return PressEnvelope(row_, x, y, true, kWidth).drag; }
  EnvelopeRow row_ = MakeRow({{0, 100}, {1000, 10}, {3000, 0}});
};

TEST_F(EnvelopeDragTest, FirstPointKeepsTimeZero) {
  Drag drag = Press(0, 100);
  ASSERT_EQ(drag.point, 0);
  const DragResult r = DragEnvelope(row_, drag, 800, 60);
  EXPECT_EQ(r.outcome, DragOutcome::kMoved);
  // The pointer's time of 800 is dropped, while its level is taken over.
  EXPECT_EQ(row_[0], (EnvelopePoint{0, 60}));
  EXPECT_EQ(r.point.time, 0);
}

TEST_F(EnvelopeDragTest, MiddlePointStaysBetweenItsNeighboursAndLevels0To100) {
  Drag drag = Press(1000, 10);
  ASSERT_EQ(drag.point, 1);
  // Levels from -16 to 120 are clamped and keep the point; beyond that it would be removed. The
  // same Drag serves all the moves, so the limits stay 0 and 3000 wherever the point was last put.
  const struct {
    double x, y;
    EnvelopePoint expected;
  } kMoves[] = {
      {2000, 55.5, {2000, 55.5}}, {5000, 115, {3000, 100}}, {-300, -10, {0, 0}},
      {1500, -16, {1500, 0}},     {1500, 120, {1500, 100}},
  };
  for (const auto& m : kMoves) {
    EXPECT_EQ(DragEnvelope(row_, drag, m.x, m.y).outcome, DragOutcome::kMoved);
    EXPECT_EQ(row_[1], m.expected) << m.x << ", " << m.y;
  }
}

TEST_F(EnvelopeDragTest, LastPointKeepsLevelZeroAndStopsShortOfTheRightEdge) {
  Drag drag = Press(3000, 0);
  ASSERT_EQ(drag.point, 2);
  EXPECT_EQ(drag.minTime, 1000);
  EXPECT_EQ(drag.maxTime, kWidth - 5);
  DragEnvelope(row_, drag, 30000, 80);
  EXPECT_EQ(row_[2], (EnvelopePoint{kWidth - 5, 0}));
  DragEnvelope(row_, drag, 10, 50);
  EXPECT_EQ(row_[2], (EnvelopePoint{1000, 0}));
}

TEST_F(EnvelopeDragTest, LastPointPastTheRightLimitNeverPassesThePointBefore) {
  // A click on the view's last pixels can put the end beyond scale width - 5.
  row_ = MakeRow({{0, 100}, {22048, 30}, {22049, 0}});
  // The point at 22048 is only one sample away but 30 levels off, so the press picks the last
  // point.
  Drag drag = Press(22049, 0);
  ASSERT_EQ(drag.point, 2);
  DragEnvelope(row_, drag, 22049, 0);
  // The usual upper limit, 22050 - 5 = 22045, is below the lower limit 22048; the lower one wins,
  // which keeps the times in order.
  EXPECT_EQ(row_[2].time, 22048);
}

TEST_F(EnvelopeDragTest, MiddlePointDraggedOutOfTheViewIsRemovedAndTheDragEnds) {
  for (double y : {-16.5, 120.5}) {
    // The row is rebuilt in each pass because the pass before removed a point.
    row_ = MakeRow({{0, 100}, {1000, 10}, {2000, 5}, {3000, 0}});
    Drag drag = Press(1000, 10);
    const DragResult r = DragEnvelope(row_, drag, 1200, y);
    EXPECT_EQ(r.outcome, DragOutcome::kRemoved);
    EXPECT_EQ(drag.point, -1);
    EXPECT_EQ(Points(row_), (std::vector<EnvelopePoint>{{0, 100}, {2000, 5}, {3000, 0}}));
    const EnvelopeRow after = row_;
    EXPECT_EQ(DragEnvelope(row_, drag, 1500, 50).outcome, DragOutcome::kKept);
    EXPECT_EQ(row_, after);
  }
}

TEST_F(EnvelopeDragTest, FirstAndLastPointsRefuseRemovalAndKeepDragging) {
  for (EnvelopePoint p : {EnvelopePoint{0, 100}, EnvelopePoint{3000, 0}}) {
    // Taken inside the loop, since the final move of the first pass leaves the first point at
    // level 50.
    const EnvelopeRow before = row_;
    Drag drag = Press(p.time, p.level);
    ASSERT_GE(drag.point, 0);
    // kKept leaves drag.point as it was, which is why the move back into the view still works.
    EXPECT_EQ(DragEnvelope(row_, drag, p.time, -40).outcome, DragOutcome::kKept);
    EXPECT_EQ(DragEnvelope(row_, drag, p.time, 200).outcome, DragOutcome::kKept);
    EXPECT_EQ(row_, before);
    EXPECT_EQ(DragEnvelope(row_, drag, p.time, 50).outcome, DragOutcome::kMoved);
  }
}

TEST(EnvelopeViewScaleTest, PixelsMapToTimeAndLevelWithFractions) {
  // One pixel is one level, with a margin of 3 above 100 and below 0: y = 0 is 103 and y = 106 is
  // -3.
  const ViewPoint topLeft = PixelToView(0, 0, kWidth);
  EXPECT_EQ(topLeft.time, 0);
  EXPECT_EQ(topLeft.level, 103);
  const ViewPoint bottomRight = PixelToView(296, 106, kWidth);
  EXPECT_EQ(bottomRight.time, kWidth);
  EXPECT_EQ(bottomRight.level, -3);
  EXPECT_DOUBLE_EQ(PixelToView(1, 3.5, 882).time, 882.0 / 296);
  EXPECT_DOUBLE_EQ(PixelToView(1, 3.5, 882).level, 99.5);
  EXPECT_DOUBLE_EQ(TimeToPixel(11025, kWidth), 148);
  EXPECT_DOUBLE_EQ(LevelToPixel(0), 103);
}

TEST(EnvelopeStepTest, RangeStopsAtBothEnds) {
  // A higher index means a shorter range, from 10 seconds at 0 to 20 ms at 8.
  EXPECT_EQ(StepRangeIndex(4, 1), 5);
  EXPECT_EQ(StepRangeIndex(4, -1), 3);
  EXPECT_EQ(StepRangeIndex(8, 1), 8);
  EXPECT_EQ(StepRangeIndex(0, -1), 0);
  EXPECT_EQ(kDisplayRanges[0].text, "10 sec");
  EXPECT_EQ(kDisplayRanges[8].text, "20 ms");
  EXPECT_EQ(kDisplayRanges[8].scaleWidth, 882);
}

TEST(EnvelopeStepTest, StepsWrapAroundBetweenTheFirstAndLastEnvelope) {
  const struct {
    int current, step, expected;
  } kCases[] = {{1, -1, 7}, {7, 1, 1}, {3, 1, 4}, {4, -1, 3}};
  for (const auto& c : kCases)
    EXPECT_EQ(SteppedEnvelope(c.current, c.step), c.expected) << c.current << " " << c.step;
}

TEST(EnvelopeStepTest, SectionBoxesShowTheirSourcesEnvelope) {
  // The index is section + 1; 0 means that the section has no envelope of its own to show.
  const int expected[] = {0, 1, 2, 3, 5, 6, 0, 0};  // sections -1..6
  for (int section = -1; section <= 6; ++section)
    EXPECT_EQ(SectionEnvelope(section), expected[section + 1]) << section;
}

TEST(EnvelopeStepTest, StepImageHalvesAreSplitAt200Twips) {
  EXPECT_EQ(StepperHalf(0), 0);
  // 13 pixels are 195 twips and 14 are 210, at 15 twips a pixel.
  EXPECT_EQ(StepperHalf(13), 0);
  EXPECT_EQ(StepperHalf(14), 1);
  EXPECT_EQ(StepperHalf(28), 1) << "the last pixels still step by one";
}

TEST(WaveMenuPositionTest, OpensNearThePointerAsTheTwipsFormulaGives) {
  // x: window left + view left (75) + X in twips, whole pixels, - 3;
  // y: window top + view height (1620) - Y x 15, + 12. The view's top (105) is not in it.
  EXPECT_EQ(WaveMenuPosition(100, 200, kWidth / 2, 50, kWidth).x, 100 + 5 + 148 - 3);
  // 3870 / 15 = 258, plus 12 gives 270.
  EXPECT_EQ(WaveMenuPosition(100, 200, kWidth / 2, 50, kWidth).y, (3000 + 1620 - 750) / 15 + 12);
  EXPECT_EQ(WaveMenuPosition(100, 200, 0, 103, kWidth).y, 200 + 5 + 12);
  // Twips are rounded to whole twips before the division.
  EXPECT_EQ(WaveMenuPosition(100, 200, 14.4 * kWidth / 4440, 103, kWidth).x, 102);
  // 14.6 rounds to 15 twips, so x is (1500 + 75 + 15) / 15 - 3 = 103; 14.4 rounds to 14, and 1589
  // / 15 is cut to 105, which gives 102.
  EXPECT_EQ(WaveMenuPosition(100, 200, 14.6 * kWidth / 4440, 103, kWidth).x, 103);
  EXPECT_EQ(WaveMenuPosition(0, 0, 15 * 882.0 / 4440, -3, 882).x, 3);
  EXPECT_EQ(WaveMenuPosition(0, 0, 0, -3, 882).y, (1620 + 45) / 15 + 12);
}

}  // namespace
}  // namespace boomforge
