// SPDX-License-Identifier: MIT
#include "model/edit_history.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace boomforge {
namespace {

// Sound number v: a slider, a text box, one envelope point and the caption tell it apart.
struct Numbered {
  SoundParameters sound;
  EnvelopeTable envelopes;
  std::string caption;
};

// Builds the same state for the same number each time, so a test can hold just the number and
// rebuild the sound to compare.
Numbered Sound(int v) {
  Numbered n;
  SetStartupEnvelopes(n.envelopes);
  // Keeps the slider within 0 to 100, so numbers 101 apart share a value; the text box below holds
  // the full number.
  n.sound.sliTDroop = v % 101;
  n.sound.txtTF1 = std::to_string(v);
  // Rows count from 1, hence the + 1. Neighbouring numbers change different rows, so a step that
  // restored only one row would be noticed.
  n.envelopes.Row(v % kEnvelopeCount + 1)[1].level = v;
  n.caption = "Sound " + std::to_string(v);
  return n;
}

// The number of the history's current sound, -1 when it is none of them.
int CurrentNumber(const EditHistory& history) {
  Numbered now;
  history.Current(now.sound, now.envelopes, now.caption);
  // The text box says which number to expect; the whole state is then compared with that sound, so
  // a mix of two states gives -1. Text that is not a number makes stoi throw.
  const int v = std::stoi(now.sound.txtTF1);
  const Numbered expected = Sound(v);
  const bool same = now.sound == expected.sound &&
                    now.envelopes.EnvelopePoints == expected.envelopes.EnvelopePoints &&
                    now.caption == expected.caption;
  return same ? v : -1;
}

struct SequenceCase {
  const char* name;
  const char* ops;       // rN: Record sound N, aN: Amend to sound N, u: Undo, y: Redo
  const char* currents;  // the current sound after each op
  // Steps left in each direction after the last op, not the number of steps made.
  std::size_t undoSteps;
  std::size_t redoSteps;
};

// In "r1 r2 r3 u u r4 y u" the two undos lead back to 1, and recording 4 there drops 2 and 3. The
// redo then has nowhere to go and stays at 4, and the last undo reaches 1, with one step left each
// way. In "r1 u r0 y" sound 0 is already current, so recording it changes nothing and the redo
// still reaches 1.
const SequenceCase kSequences[] = {
    {"UndoWalksBackToTheStartAndStops", "r1 r2 r3 u u u u", "1 2 3 2 1 0 0", 0, 3},
    {"RedoWalksForwardAgainAndStops", "r1 r2 u u y y y", "1 2 1 0 1 2 2", 2, 0},
    {"AnEditAfterUndoDropsTheRedoBranch", "r1 r2 r3 u u r4 y u", "1 2 3 2 1 4 4 1", 1, 1},
    {"TheCurrentStateAgainIsNoStep", "r1 r1 r2 r2 u", "1 1 2 2 1", 1, 1},
    {"RecordingTheUndoneStateKeepsTheRedoBranch", "r1 u r0 y", "1 0 0 1", 1, 0},
    {"AmendReplacesTheCurrentStateAndKeepsRedo", "r1 r2 u a5 y u", "1 2 1 5 2 5", 1, 1},
    {"AmendOfTheStartState", "a7 r1 u", "7 1 7", 0, 1},
};

class EditSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(EditSequence, StepsAsTheTableSays) {
  const SequenceCase& c = GetParam();
  EditHistory history;
  const Numbered start = Sound(0);
  // Sound 0 becomes the start state, which is why undoing everything in the table ends at 0 unless
  // an amend replaced it.
  history.Reset(start.sound, start.envelopes, start.caption);
  std::istringstream ops(c.ops);
  std::istringstream currents(c.currents);
  std::string op;
  int expected = 0;
  while (ops >> op) {
    ASSERT_TRUE(currents >> expected) << "the table lacks a current for " << op;
    // No sequence uses 99, so a refused step that wrote anything into the sound would show.
    Numbered shown = Sound(99);
    const char kind = op[0];
    if (kind == 'r' || kind == 'a') {
      const Numbered n = Sound(std::stoi(op.substr(1)));
      if (kind == 'r') {
        history.Record(n.sound, n.envelopes, n.caption);
      } else {
        history.Amend(n.sound, n.envelopes, n.caption);
      }
    } else {
      const bool moved = kind == 'u' ? history.Undo(shown.sound, shown.envelopes, shown.caption)
                                     : history.Redo(shown.sound, shown.envelopes, shown.caption);
      // What a step writes is the state it reaches; a refused step writes nothing.
      if (moved) {
        const Numbered reached = Sound(expected);
        EXPECT_EQ(shown.sound, reached.sound) << op;
        EXPECT_EQ(shown.caption, reached.caption) << op;
      } else {
        EXPECT_EQ(shown.sound, Sound(99).sound) << op;
      }
    }
    // Checked after each op, so a wrong step is reported where it happens and not only at the end.
    EXPECT_EQ(CurrentNumber(history), expected) << "after " << op;
  }
  EXPECT_EQ(history.UndoSteps(), c.undoSteps);
  EXPECT_EQ(history.RedoSteps(), c.redoSteps);
  EXPECT_EQ(history.CanUndo(), c.undoSteps > 0);
  EXPECT_EQ(history.CanRedo(), c.redoSteps > 0);
}

// The row names become test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EditHistory, EditSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(EditHistory, KeepsFiveHundredStepsAndDropsTheOldestFirst) {
  EditHistory history;
  const Numbered start = Sound(0);
  history.Reset(start.sound, start.envelopes, start.caption);
  // The start state and 600 records make 601 states. With 500 steps kept, 501 of them remain,
  // numbers 100 to 600.
  for (int v = 1; v <= 600; ++v) {
    const Numbered n = Sound(v);
    ASSERT_TRUE(history.Record(n.sound, n.envelopes, n.caption));
  }
  EXPECT_EQ(history.UndoSteps(), kEditHistorySteps);
  Numbered shown;
  int undone = 0;
  while (history.Undo(shown.sound, shown.envelopes, shown.caption)) ++undone;
  // The literal pins the limit itself; the check against kEditHistorySteps above would follow any
  // change of the constant.
  EXPECT_EQ(undone, 500);
  // 600 less 500 undos: the oldest state still held is 100, and 0 to 99 are gone.
  EXPECT_EQ(CurrentNumber(history), 100);
  EXPECT_EQ(history.RedoSteps(), 500u);
}

// Each part of the state, changed alone, makes a step that Undo takes back.
struct PartCase {
  const char* name;
  std::function<void(Numbered&)> change;
};

TEST(EditHistory, EveryPartOfTheStateAloneIsAStep) {
  // Each change must give a value that Sound(3) does not have, because recording an equal state is
  // no step. The last row writes to a slot behind the envelope's end, which must be kept and
  // restored as well.
  const PartCase cases[] = {
      {"tick box", [](Numbered& n) { n.sound.chkOn[3] = 1; }},
      {"level slider", [](Numbered& n) { n.sound.sliLev[4] = 1; }},
      {"list", [](Numbered& n) { n.sound.comDF = 7; }},
      {"text box", [](Numbered& n) { n.sound.MasterLength = "100.1"; }},
      {"comment", [](Numbered& n) { n.sound.comment = "snappier"; }},
      {"caption", [](Numbered& n) { n.caption = "ROCK Kick - Thumpwright"; }},
      {"envelope time", [](Numbered& n) { n.envelopes.Row(kEnvFilter)[1].time += 1; }},
      {"slot past the end mark", [](Numbered& n) { n.envelopes.Row(kEnvBand2)[18].level = 5; }},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Numbered start = Sound(3);
    Numbered edited = start;
    c.change(edited);
    EditHistory history;
    history.Reset(start.sound, start.envelopes, start.caption);
    ASSERT_TRUE(history.Record(edited.sound, edited.envelopes, edited.caption));
    // Starts out as the edited state, so a part that Undo failed to write would keep its edit and
    // fail the comparison.
    Numbered shown = edited;
    ASSERT_TRUE(history.Undo(shown.sound, shown.envelopes, shown.caption));
    EXPECT_EQ(shown.sound, start.sound);
    EXPECT_EQ(shown.envelopes.EnvelopePoints, start.envelopes.EnvelopePoints);
    EXPECT_EQ(shown.caption, start.caption);
  }
}

TEST(EditHistory, RestoresEveryParameterExactlyAndLeavesTheClipboard) {
  Numbered start;
  SetStartupEnvelopes(start.envelopes);
  Numbered edited = start;
  // Walks the parameter table, so a parameter added there is covered without a change here.
  // Envelopes are skipped and set further down.
  for (const ParameterInfo& info : ParameterTable()) {
    if (info.kind == ParamKind::Text) {
      info.textField(edited.sound) = "edited " + std::string(info.control);
    } else if (info.kind != ParamKind::Envelope) {
      int& value = info.intField(edited.sound);
      // Moves to the far end of the range: a value at its maximum drops to the minimum, any other
      // goes to the maximum, so it changes whenever the range has more than one value.
      value = value == info.maximum ? info.minimum : info.maximum;
    }
  }
  edited.sound.comment = std::string(30000, 'c');  // a comment far longer than a file keeps
  for (int e = 1; e <= kEnvelopeCount; ++e) ParseEnvelope(edited.envelopes, e, "0,50 10,40 20,0");
  edited.caption = "ROCK Everything - Thumpwright";
  ASSERT_NE(edited.sound, start.sound);

  EditHistory history;
  history.Reset(start.sound, start.envelopes, start.caption);
  ASSERT_TRUE(history.Record(edited.sound, edited.envelopes, edited.caption));

  Numbered shown = edited;
  // The clipboard shares the EnvelopeTable with the points but is not part of the history: Undo
  // must put back the points and leave these values alone.
  shown.envelopes.ClipboardPoints[0] = {12, 34};
  shown.envelopes.clipboardFilled = true;
  const EnvelopeTable clipboard = shown.envelopes;
  ASSERT_TRUE(history.Undo(shown.sound, shown.envelopes, shown.caption));
  EXPECT_EQ(shown.sound, start.sound);
  EXPECT_EQ(shown.envelopes.EnvelopePoints, start.envelopes.EnvelopePoints);
  EXPECT_EQ(shown.envelopes.ClipboardPoints, clipboard.ClipboardPoints);
  EXPECT_TRUE(shown.envelopes.clipboardFilled);
  // Redo must bring back the full edit, including the long comment, with nothing shortened on the
  // way.
  ASSERT_TRUE(history.Redo(shown.sound, shown.envelopes, shown.caption));
  EXPECT_EQ(shown.sound, edited.sound);
  EXPECT_EQ(shown.envelopes.EnvelopePoints, edited.envelopes.EnvelopePoints);
  EXPECT_EQ(shown.caption, edited.caption);
}

}  // namespace
}  // namespace boomforge
