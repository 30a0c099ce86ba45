// SPDX-License-Identifier: MIT
#include "ui/envelope_editor.h"

#include <ostream>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "qt_app.h"
#include "ui/envelope_geometry.h"
#include "ui/pop_menu.h"
#include "ui/program.h"
#include "ui/widget_factory.h"

namespace boomforge {

// Drives an EnvelopeEditor with synthetic mouse events and menu actions, then checks the envelope
// rows, texts, callbacks and painted pixels that result. The fixture loads the start-up envelopes
// into a Program and builds the editor on a window that is never shown. Tests give positions as
// time and level, which are turned into widget pixels and sent to the envelope box; results are
// read from the shared Program or from the vectors that the editor's callbacks fill. The last test
// builds its own editor to look at painting before KitsListed is set. PrintTo makes points
// readable in failure messages.
void PrintTo(const EnvelopePoint& p, std::ostream* os) {
  *os << "(" << p.time << ", " << p.level << ")";
}

namespace {

// Delivers the event synchronously, so a test can check the outcome on its next line without
// running an event loop. `button` is the one that changes and `buttons` the set held afterwards,
// which is why a move passes no button but may pass held ones.
void Send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// program_, mainform_ and menus_ are declared before editor_ because its constructor takes them
// and members are built in declaration order. The constructor body runs once all members exist, so
// the callbacks can capture this and fill the two vectors.
class EnvelopeEditorTest : public ::testing::Test {
 protected:
  EnvelopeEditorTest() {
    SetStartupEnvelopes(program_.envelopes);
    // Without this flag a repaint leaves the black of the envelope view out, as
    // EnvelopeEditorStartupTest checks.
    program_.KitsListed = true;
    editor_.markChanged = [this](int section) { changes_.push_back(section); };
    editor_.openWaveMenu = [this](QPoint at) { menuOpenedAt_.push_back(at); };
    mainform_.resize(498, 440);
    editor_.DrawAllEnvelopes();
  }

  // Widget position of a point in the start-up range (500 ms).
  static QPointF At(double time, double level) {
    return {1 + TimeToPixel(time, 22050), 1 + LevelToPixel(level)};
  }
  void Press(QPointF at, Qt::MouseButton b = Qt::LeftButton) {
    Send(editor_.envbox, QEvent::MouseButtonPress, at, b, b);
  }
  void Move(QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    Send(editor_.envbox, QEvent::MouseMove, at, Qt::NoButton, held);
  }
  void Release(QPointF at, Qt::MouseButton b = Qt::LeftButton) {
    Send(editor_.envbox, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
  }
  // x picks the half of the image and so the direction. With `twice` the sequence is the one Qt
  // reports for a real double click: the second press arrives as MouseButtonDblClick, so an editor
  // that handled plain presses alone would step once.
  void Step(QWidget* image, double x, bool twice = false) {
    Send(image, QEvent::MouseButtonPress, {x, 8}, Qt::LeftButton, Qt::LeftButton);
    Send(image, QEvent::MouseButtonRelease, {x, 8}, Qt::LeftButton, Qt::NoButton);
    if (!twice) return;
    Send(image, QEvent::MouseButtonDblClick, {x, 8}, Qt::LeftButton, Qt::LeftButton);
    Send(image, QEvent::MouseButtonRelease, {x, 8}, Qt::LeftButton, Qt::NoButton);
  }
  EnvelopeRow& Row(int e) { return program_.envelopes.Row(e); }
  QString Title() const { return editor_.envlab->text(); }
  QString Range() const { return editor_.txtEnvRange->text(); }
  // Whether any pixel of the inner area has the colour.
  bool Shows(QColor colour) const {
    // grab() renders the widget even though its window is hidden, so this also runs the paint
    // code.
    const QImage image = editor_.envbox->grab().toImage();
    // Both loops skip the outermost pixels, so the colour of the one-pixel frame cannot count as a
    // match.
    for (int y = 1; y < image.height() - 1; ++y)
      for (int x = 1; x < image.width() - 1; ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  }

  Program program_;
  QWidget mainform_;
  PopMenu menus_{&mainform_};
  EnvelopeEditor editor_{program_, menus_, &mainform_};
  std::vector<int> changes_;
  std::vector<QPoint> menuOpenedAt_;
};

TEST_F(EnvelopeEditorTest, CreatesTheFiveControlsAtTheirPlaces) {
  for (const layout::Control* c : {&layout::kEnvbox, &layout::kEnvlab, &layout::kTxtEnvRange,
                                   &layout::kImgEnvSel, &layout::kImgEnvRange}) {
    const QString name = QString::fromUtf8(c->name.data(), static_cast<qsizetype>(c->name.size()));
    auto* w = mainform_.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    EXPECT_EQ(w->geometry(), PixelRect(*c)) << name.toStdString();
  }
  // The inner area is the view's scale: 296 x 106 pixels.
  EXPECT_EQ(editor_.envbox->width() - 2, kViewInnerWidth);
  EXPECT_EQ(kViewInnerWidth, 296);
  EXPECT_EQ(kViewInnerHeight, 106);
  EXPECT_EQ(Title(), " Tone");
  EXPECT_EQ(Range(), "500 ms");
  EXPECT_EQ(editor_.DisplayRangeIndex(), 4);
}

TEST_F(EnvelopeEditorTest, ClickOnEmptySpaceInsertsDragsAndMarksChangedOnRelease) {
  // The start-up tone row has points at 3500 and 8750 in slots 1 and 2, so time 6000 falls between
  // them and the new point takes slot 2.
  Press(At(6000, 50));
  EXPECT_EQ(Row(1)[2], (EnvelopePoint{6000, 50}));
  // 6000 samples at 44100 per second are 136.05 ms, and level 50 is half amplitude: 20 *
  // log10(0.5) = -6.02 dB.
  EXPECT_EQ(Title(), "136 ms: -6.0 dB");
  EXPECT_TRUE(changes_.empty());

  Move(At(7000, 80));
  // Needs a tolerance because the time goes through a fractional pixel position and back.
  EXPECT_NEAR(Row(1)[2].time, 7000, 1e-9);
  EXPECT_EQ(Row(1)[2].level, 80);
  Move(At(10000, 80));
  EXPECT_EQ(Row(1)[2].time, 8750) << "stops at the next point";
  Release(At(10000, 80));
  EXPECT_EQ(Title(), " Tone");
  // Three reports have arrived by the release, each for section -1; the press added none, as
  // checked above.
  EXPECT_EQ(changes_, (std::vector<int>{-1, -1, -1}));
  EXPECT_TRUE(menuOpenedAt_.empty());

  Move(At(2000, 30));
  EXPECT_EQ(Row(1)[2].time, 8750) << "the drag ended with the release";
}

TEST_F(EnvelopeEditorTest, PlainClickOnAPointStillMarksTheSoundChanged) {
  const EnvelopeRow before = Row(1);
  Press(At(3500, 20));
  Release(At(3500, 20));
  EXPECT_EQ(Row(1), before);
  EXPECT_EQ(changes_, (std::vector<int>{-1}));
}

TEST_F(EnvelopeEditorTest, FullEnvelopeRefusesAnotherPoint) {
  // Each click lies past the current end, so it adds a point and takes the last point along: 3 +
  // 14 = 17 points, the last in slot 16. The 500 sample spacing keeps a click from picking up the
  // point before it.
  for (int i = 0; i < 14; ++i) {
    Press(At(9000 + 500.0 * i, 90));
    Release(At(9000 + 500.0 * i, 90));
  }
  ASSERT_EQ(LastPointSlot(Row(1)), 16);
  const EnvelopeRow before = Row(1);
  Press(At(2000, 90));
  EXPECT_EQ(Row(1), before);
  // A refused press starts no drag, so the following move has nothing to act on.
  Move(At(2000, 60));
  EXPECT_EQ(Row(1), before);
}

TEST_F(EnvelopeEditorTest, DraggingAMiddlePointOutOfTheViewRemovesIt) {
  Press(At(3500, 20));
  // Widget y 125 is inner y 124, which is level 103 - 124 = -21: far enough below the view to
  // remove the point instead of clamping it to 0.
  Move(QPointF(At(3500, 20).x(), 125));
  EXPECT_EQ(LastPointSlot(Row(1)), 1);
  EXPECT_EQ(Row(1)[1], (EnvelopePoint{8750, 0}));
}

TEST_F(EnvelopeEditorTest, RightButtonMeasuresOverEmptySpaceAndOpensTheWaveMenu) {
  const EnvelopeRow before = Row(1);
  Press(At(11025, 50), Qt::RightButton);
  EXPECT_EQ(Row(1), before);
  Move(At(11025, 50), Qt::RightButton);
  EXPECT_EQ(Title(), "250 ms: -6.0 dB");
  Move(At(11025, 50), Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(Title(), "250 ms: -6.0 dB") << "only the right button alone measures";
  Release(At(11025, 50), Qt::RightButton);
  EXPECT_EQ(Title(), " Tone");
  const QPoint corner = mainform_.frameGeometry().topLeft();
  const ScreenPoint expected = WaveMenuPosition(corner.x(), corner.y(), 11025, 50, 22050);
  EXPECT_EQ(menuOpenedAt_, (std::vector<QPoint>{{expected.x, expected.y}}));
  // (75 + 2220 twips) / 15 - 3 and (1620 - 750 twips) / 15 + 12 from the window's corner.
  ASSERT_EQ(menuOpenedAt_.size(), 1u);
  // In numbers, 2295 / 15 - 3 = 150 and 870 / 15 + 12 = 70. Subtracting the corner keeps the check
  // independent of where the window sits.
  EXPECT_EQ(menuOpenedAt_[0] - corner, QPoint(150, 70));
}

TEST_F(EnvelopeEditorTest, RangeImageStepsAndStopsAtBothEnds) {
  Step(editor_.imgEnvRange, 3);
  EXPECT_EQ(Range(), "200 ms");
  Step(editor_.imgEnvRange, 3, true);
  EXPECT_EQ(Range(), "50 ms") << "a double click repeats the step";
  // Two steps from index 7 would give 9; the second is ignored and the index stays at 8.
  Step(editor_.imgEnvRange, 3, true);
  EXPECT_EQ(Range(), "20 ms");
  // Eight steps lead from index 8 to 0, and the ninth has no effect.
  for (int i = 0; i < 9; ++i) Step(editor_.imgEnvRange, 27);
  EXPECT_EQ(Range(), "10 sec");
  EXPECT_EQ(editor_.DisplayRangeIndex(), 0);
  Step(editor_.imgEnvRange, 20);
  EXPECT_EQ(Range(), "10 sec");
}

TEST_F(EnvelopeEditorTest, SelectImageWrapsBetweenFirstAndLastEnvelope) {
  Step(editor_.imgEnvSel, 3);
  EXPECT_EQ(program_.CurrentEnvelope, 7);
  EXPECT_EQ(Title(), " Filter (overtones only)");
  Step(editor_.imgEnvSel, 20);
  EXPECT_EQ(program_.CurrentEnvelope, 1);
  Step(editor_.imgEnvSel, 20, true);
  EXPECT_EQ(program_.CurrentEnvelope, 3);
  EXPECT_EQ(Title(), " Overtone A");
}

TEST_F(EnvelopeEditorTest, SelectingAnEnvelopeShowsItsTitle) {
  editor_.SelectEnvelope(5);
  EXPECT_EQ(program_.CurrentEnvelope, 5);
  EXPECT_EQ(Title(), " Noise Band 1");
  // Envelopes are numbered 1 to 7; 8 and 0 are ignored and 5 stays selected.
  editor_.SelectEnvelope(8);
  editor_.SelectEnvelope(0);
  EXPECT_EQ(program_.CurrentEnvelope, 5);
  program_.sound.MasterFilter = 1;
  editor_.SelectEnvelope(7);
  EXPECT_EQ(Title(), " Filter");
}

TEST_F(EnvelopeEditorTest, CopyEnablesPasteWhichFillsAnotherEnvelope) {
  EXPECT_FALSE(menus_.mnuPaste->isEnabled());
  // Makes row 1 differ from its start-up contents, so the match after the paste can only come from
  // the copy.
  Row(1)[1] = {1234, 56};
  menus_.mnuCopy->trigger();
  EXPECT_TRUE(menus_.mnuPaste->isEnabled());
  editor_.SelectEnvelope(7);
  menus_.mnuPaste->trigger();
  EXPECT_EQ(Row(7), Row(1));
  EXPECT_EQ(Row(7)[1], (EnvelopePoint{1234, 56}));
  EXPECT_TRUE(changes_.empty());
}

TEST_F(EnvelopeEditorTest, ResetOfTheNoiseEnvelope) {
  editor_.SelectEnvelope(2);
  Row(2)[1] = {99, 99};
  menus_.mnuReset->trigger();
  EXPECT_EQ(Row(2)[0], (EnvelopePoint{0, 100}));
  EXPECT_EQ(Row(2)[1], (EnvelopePoint{4500, 30}));
  EXPECT_EQ(Row(2)[2], (EnvelopePoint{9000, 0}));
  EXPECT_EQ(Row(2)[3].time, kEndMark);
}

TEST_F(EnvelopeEditorTest, BackgroundShowsSectionsThatAreOnInTheirColours) {
  const QColor kNoiseGreen(0xC0, 0xFF, 0xC0);
  const QColor kGrey(0xC0, 0xC0, 0xC0);
  EXPECT_TRUE(Shows(Qt::black));
  EXPECT_TRUE(Shows(kNoiseGreen));

  editor_.SetGreyScheme(true);
  editor_.DrawAllEnvelopes();
  EXPECT_FALSE(Shows(kNoiseGreen));
  EXPECT_TRUE(Shows(kGrey));

  // The tone is still on here, yet its grey does not appear either.
  program_.sound.chkOn[kSectionNoise] = 0;
  editor_.DrawAllEnvelopes();
  EXPECT_FALSE(Shows(kGrey)) << "the tone's own background is covered by black";
}

TEST(EnvelopeEditorStartupTest, RepaintDrawsTheCurrentEnvelopeOnceKitsAreListed) {
  Program program;
  SetStartupEnvelopes(program.envelopes);
  QWidget mainform;
  PopMenu menus(&mainform);
  EnvelopeEditor editor(program, menus, &mainform);
  // Each call grabs the widget and so repaints it; no DrawAllEnvelopes call is made in this test,
  // which leaves painting as the only thing that can draw.
  auto showsBlack = [&editor] {
    const QImage image = editor.envbox->grab().toImage();
    for (int y = 1; y < image.height() - 1; ++y)
      for (int x = 1; x < image.width() - 1; ++x)
        if (image.pixelColor(x, y) == QColor(Qt::black)) return true;
    return false;
  };
  EXPECT_FALSE(showsBlack());
  program.KitsListed = true;
  EXPECT_TRUE(showsBlack());
}

}  // namespace
}  // namespace boomforge
