// SPDX-License-Identifier: MIT
#include "model/envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace boomforge {
namespace {

// Checks how envelope rows are read from text, written back, preset, copied and matched to the
// section boxes. The parsing, preset and clipboard tests start from a table whose slots all hold
// (777, 777), so a slot that still reads 777 was left alone by the code under test. Parsing and
// formatting are tested apart and then back to back, because they are not exact inverses: the
// written text holds whole numbers and ends in a blank.
constexpr double kOld = 777;  // what a slot held before the parse

EnvelopeTable FilledTable() {
  EnvelopeTable table;
  // Slots past the points are filled too, so the table has no end mark at all until the code under
  // test writes one.
  for (EnvelopeRow& row : table.EnvelopePoints) row.fill({kOld, kOld});
  return table;
}

// A half that the text gives no value for is listed as kOld, so the cases also pin down what must
// not be written.
struct ParseCase {
  std::string_view text;
  std::vector<EnvelopePoint> points;  // slots 0.. up to the end mark
};

TEST(ParseEnvelope, FillsOnlyTheSlotsTheTextNamesAndSetsTheEndMark) {
  // A comma stores the number before it as the time, and a blank or the end of the text closes the
  // point with its level. Each blank therefore moves on one slot, even with nothing before it. In
  // "0,100  200,0" the second blank closes an empty point: its level reads as 0, its time stays
  // 777, and 200,0 lands in slot 2. In "5,1,2" the time is first 5, then 1, and the level is 2.
  const std::vector<ParseCase> cases = {
      {"0,100 100,30 200,0", {{0, 100}, {100, 30}, {200, 0}}},
      {"0,100", {{0, 100}}},
      {"100", {{kOld, 100}}},                        // no comma: the time stays
      {"0,100  200,0", {{0, 100}, {kOld, 0}, {200, 0}}},  // two blanks: an extra point
      {"12.5,33.3", {{12.5, 33.3}}},
      {"", {{kOld, 0}}},
      {"0,100 ", {{0, 100}, {kOld, 0}}},
      {"x,y 1e2,-5", {{0, 0}, {100, -5}}},
      {"5,1,2", {{1, 2}}},                            // the later comma wins
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EnvelopeTable table = FilledTable();
    ParseEnvelope(table, kEnvBand1, c.text);
    const EnvelopeRow& row = table.Row(kEnvBand1);
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(row[i], c.points[i]) << "slot " << i;
    }
    EXPECT_EQ(row[c.points.size()].time, kEndMark);
    EXPECT_EQ(row[c.points.size()].level, kOld);  // the end mark's level is never written
    // The parser does not clear the rest of the row, so old times must survive after the mark.
    for (size_t i = c.points.size() + 1; i < row.size(); ++i) EXPECT_EQ(row[i].time, kOld);
    EXPECT_EQ(EndMarkSlot(row), static_cast<int>(c.points.size()));
    // Another row is compared whole, so a write that lands in the wrong envelope shows up.
    EXPECT_EQ(table.Row(kEnvBand2), FilledTable().Row(kEnvBand2));
  }
}

// Point i is (10 * i, i), so a slot's values tell which point it came from. A count of 3 gives
// "0,0 10,1 20,2".
std::string PointsText(int count, bool trailingBlank) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(i * 10) + "," + std::to_string(i);
  }
  if (trailingBlank) text += ' ';
  return text;
}

TEST(ParseEnvelope, KeepsTheFirstEighteenPointsOfALongerText) {
  // 17, 18 and 19 lie just below, at and just above the limit. A row has 19 slots, so the end mark
  // still fits in slot 18 when all 18 points are used.
  for (int count : {17, 18, 19, 40}) {
    for (bool trailingBlank : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (trailingBlank ? " with blank" : ""));
      EnvelopeTable table = FilledTable();
      ParseEnvelope(table, kEnvFilter, PointsText(count, trailingBlank));
      const EnvelopeRow& row = table.Row(kEnvFilter);
      const int kept = std::min(count, kMaxEnvelopePoints);
      for (int i = 0; i < kept; ++i) {
        EXPECT_EQ(row[static_cast<size_t>(i)], (EnvelopePoint{i * 10.0, double(i)}));
      }
      // A trailing blank opens one more point if there is room: 17 points and a blank put the mark
      // in slot 18. From 18 points on the blank changes nothing, and the mark stays in slot 18.
      if (trailingBlank && count < kMaxEnvelopePoints) {
        EXPECT_EQ(EndMarkSlot(row), count + 1);
      } else {
        EXPECT_EQ(EndMarkSlot(row), kept);
      }
      EXPECT_EQ(table.Row(kEnvBand2), FilledTable().Row(kEnvBand2));  // nothing spills over
    }
  }
}

TEST(FormatEnvelope, WritesWholeNumbersWithATrailingBlank) {
  struct Case {
    std::vector<EnvelopePoint> points;
    std::string_view text;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while -0.4 must print as 0
  // without a sign. 1e20 and -1e19 do not fit in a signed 64-bit integer, yet they must come out
  // in full digits and without an exponent.
  const std::vector<Case> cases = {
      {{{0, 100}, {100, 30}, {200, 0}}, "0,100 100,30 200,0 "},
      {{{12.5, 33.3}}, "13,33 "},
      {{{0.5, 2.5}, {1.49, -2.5}, {2.5000001, -0.4}}, "1,3 1,-3 3,0 "},
      {{}, ""},
      {{{442000, 100}, {1e20, -1e19}}, "442000,100 100000000000000000000,-10000000000000000000 "},
  };
  for (const Case& c : cases) {
    EnvelopeTable table;
    EnvelopeRow& row = table.Row(kEnvTone);
    for (size_t i = 0; i < c.points.size(); ++i) row[i] = c.points[i];
    // The formatter stops at this mark. Without it, the slots after the points would be written as
    // well, up to the limit.
    row[c.points.size()].time = kEndMark;
    EXPECT_EQ(FormatEnvelope(table, kEnvTone), c.text);
  }
}

TEST(FormatEnvelope, StopsAtEighteenPointsWhenARowHasNoEndMark) {
  EnvelopeTable table;
  // The nineteenth slot is filled as well, so only the point limit can stop the formatter and
  // EndMarkSlot.
  table.Row(kEnvNoise).fill({1, 2});
  std::string expected;
  for (int i = 0; i < kMaxEnvelopePoints; ++i) expected += "1,2 ";
  EXPECT_EQ(FormatEnvelope(table, kEnvNoise), expected);
  EXPECT_EQ(EndMarkSlot(table.Row(kEnvNoise)), kMaxEnvelopePoints);
}

TEST(FormatEnvelope, ParsesBackToTheSamePoints) {
  EnvelopeTable table;
  SetStartupEnvelopes(table);
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    EnvelopeTable copy = FilledTable();
    ParseEnvelope(copy, e, FormatEnvelope(table, e));
    // The writer's trailing blank, when not trimmed, makes one extra point with level 0.
    const int n = EndMarkSlot(table.Row(e));
    // Only the source's own points are compared, since the copy can be longer: three points with a
    // trailing blank put the copy's mark in slot 4 instead of 3. The startup points are whole
    // numbers, so formatting loses nothing.
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(copy.Row(e)[static_cast<size_t>(i)], table.Row(e)[static_cast<size_t>(i)]);
    }
  }
}

struct RowCase {
  int envelope;
  std::vector<EnvelopePoint> points;
};

// Reads c.points[0] to c.points[2] unchecked, so a case must list three points.
void ExpectThreePoints(const EnvelopeRow& row, const RowCase& c) {
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(row[i], c.points[i]) << "envelope " << c.envelope;
  EXPECT_EQ(row[3].time, kEndMark);
}

TEST(StartupEnvelopes, AreTheDocumentedRows) {
  // Rows 1 and 3 to 6 end at 2.5 times their middle time, as in 3500 and 8750, but row 2 goes from
  // 1000 to 3000 and fits no such rule. Row 7 has two points at 442000, which makes a sudden drop
  // from 100 to 0.
  const std::vector<RowCase> cases = {
      {1, {{0, 100}, {3500, 20}, {8750, 0}}},   {2, {{0, 100}, {1000, 10}, {3000, 0}}},
      {3, {{0, 100}, {2500, 20}, {6250, 0}}},   {4, {{0, 100}, {2000, 20}, {5000, 0}}},
      {5, {{0, 100}, {1500, 20}, {3750, 0}}},   {6, {{0, 100}, {1000, 20}, {2500, 0}}},
      {7, {{0, 100}, {442000, 100}, {442000, 0}}},
  };
  EnvelopeTable table = FilledTable();
  SetStartupEnvelopes(table);
  for (const RowCase& c : cases) ExpectThreePoints(table.Row(c.envelope), c);
  EXPECT_EQ(FormatEnvelope(table, 7), "0,100 442000,100 442000,0 ");
  EXPECT_EQ(FormatEnvelope(table, 1), "0,100 3500,20 8750,0 ");
}

TEST(ResetEnvelope, WritesThreePointsAndKeepsTheSlotsAfterTheEndMark) {
  // For envelopes 1 to 6 the last time is 1500 * (8 - e) and the middle one is half of it:
  // envelope 2 gives 9000 and 4500. Only row 7 equals its startup row.
  const std::vector<RowCase> cases = {
      {1, {{0, 100}, {5250, 30}, {10500, 0}}},  {2, {{0, 100}, {4500, 30}, {9000, 0}}},
      {3, {{0, 100}, {3750, 30}, {7500, 0}}},   {4, {{0, 100}, {3000, 30}, {6000, 0}}},
      {5, {{0, 100}, {2250, 30}, {4500, 0}}},   {6, {{0, 100}, {1500, 30}, {3000, 0}}},
      {7, {{0, 100}, {442000, 100}, {442000, 0}}},
  };
  for (const RowCase& c : cases) {
    EnvelopeTable table = FilledTable();
    ResetEnvelope(table, c.envelope);
    ExpectThreePoints(table.Row(c.envelope), c);
    for (size_t i = 4; i < kEnvelopeSlots; ++i) {
      EXPECT_EQ(table.Row(c.envelope)[i], (EnvelopePoint{kOld, kOld}));
    }
  }
}

TEST(CopyPaste, MovesAllNineteenSlotsBetweenAnyTwoEnvelopes) {
  EnvelopeTable table = FilledTable();
  SetStartupEnvelopes(table);
  PasteEnvelope(table, kEnvTone);  // before any Copy: nothing happens
  EXPECT_FALSE(table.clipboardFilled);
  EXPECT_EQ(table.Row(kEnvTone)[1], (EnvelopePoint{3500, 20}));

  // Slot 10 lies beyond the end mark in slot 3, so finding this point after the paste shows that
  // whole rows are copied, not just the points in use.
  table.Row(kEnvTone)[10] = {5, 6};
  CopyEnvelope(table, kEnvTone);
  EXPECT_TRUE(table.clipboardFilled);
  table.Row(kEnvTone)[1] = {1, 1};  // later edits do not reach the clipboard
  PasteEnvelope(table, kEnvFilter);
  EXPECT_EQ(table.Row(kEnvFilter)[1], (EnvelopePoint{3500, 20}));
  EXPECT_EQ(table.Row(kEnvFilter)[3].time, kEndMark);
  EXPECT_EQ(table.Row(kEnvFilter)[10], (EnvelopePoint{5, 6}));
  EXPECT_EQ(table.Row(kEnvFilter)[18], (EnvelopePoint{kOld, kOld}));
}

TEST(EnvelopeInUse, FollowsTheSectionBoxesWithValueExactlyOne) {
  SoundParameters p;
  p.chkOn = {0, 0, 0, 0, 0, 0};
  // 0 and 8 lie outside the envelope numbers 1 to 7 and must read as not in use.
  for (int e = 0; e <= 8; ++e) EXPECT_FALSE(EnvelopeInUse(p, e)) << e;
  // Indexed by envelope number, so entry 0 is only a filler. Envelopes 3 and 4 both belong to box
  // 2.
  const int sectionOf[] = {0, 0, 1, 2, 2, 3, 4};
  for (int e = 1; e <= 6; ++e) {
    SoundParameters q = p;
    q.chkOn[static_cast<size_t>(sectionOf[e])] = 1;
    EXPECT_TRUE(EnvelopeInUse(q, e)) << e;
    q.chkOn[static_cast<size_t>(sectionOf[e])] = 2;
    EXPECT_FALSE(EnvelopeInUse(q, e)) << e;
  }
  // Box 5 is distortion, which has no envelope of its own.
  p.chkOn[5] = 1;
  for (int e = 1; e <= 7; ++e) EXPECT_FALSE(EnvelopeInUse(p, e)) << e;
  p.MasterFilter = 1;
  EXPECT_TRUE(EnvelopeInUse(p, kEnvFilter));
  // The first switch is cleared before the second is set, to show that either one alone brings the
  // filter envelope into use.
  p.MasterFilter = 0;
  p.chkOFilter = 1;
  EXPECT_TRUE(EnvelopeInUse(p, kEnvFilter));
  EXPECT_FALSE(EnvelopeInUse(p, kEnvOvertoneA));
}

}  // namespace
}  // namespace boomforge
