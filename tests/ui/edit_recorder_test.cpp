// SPDX-License-Identifier: MIT
#include "ui/edit_recorder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/envelope_editor.h"
#include "ui/envelope_geometry.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Tone and overtones only: no section draws random numbers, so a render
// depends on nothing but the sound.
constexpr const char* kPureSound =
    "[General]\nVersion=Boomforge v1.0\nComment=pure\n"
    "[Tone]\nOn=1\nLevel=140\nEnvelope=0,100 3500,20 8750,0\n[Noise]\nOn=0\n"
    "[Overtones]\nOn=1\nLevel=90\nMethod=1\n"
    "[NoiseBand]\nOn=0\n[NoiseBand2]\nOn=0\n[Distortion]\nOn=0\n";
// Differs from the pure sound in level, F1, envelope and comment, so a load shows in several
// controls. Its noise is on, so no test compares a render of it.
constexpr const char* kOtherSound =
    "[General]\nVersion=Boomforge v1.0\nComment=other\n"
    "[Tone]\nOn=1\nLevel=60\nF1=90\nEnvelope=0,100 9000,0\n[Noise]\nOn=1\n";

// Plays nothing: the renders are what the tests compare.
class QuietForm : public MainForm {
 public:
  using MainForm::MainForm;
  int plays = 0;

 protected:
  // Reports success, so the form carries on as if the sound had started.
  bool PlayWav(const fs::path&) override {
    ++plays;
    return true;
  }
  void StopSound() override {}
};

// Runs a real main window on a temporary kit of two sounds and works it with mouse and key events,
// so that the whole way from a control to the undo history is under test. A test opens a sound,
// makes edits, and then compares step counts, program_ and the controls. Undo and Redo go through
// the focused control like a user's keys; Steps and RedoSteps read the history directly.
class EditRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    kit_ = home_.path() / "rock";
    fs::create_directories(kit_);
    // "other" sorts before "pure", so in the file list row 0 is Other and row 1 is Pure.
    WriteFile(kit_ / "pure.bf", kPureSound);
    WriteFile(kit_ / "other.bf", kOtherSound);
    program_.programDir = home_.path();
  }

  // Builds a fresh window and loads the sound named on the command line. The hooks are replaced
  // before StartUp, so a message or question cannot stop the test with a dialog: questions are
  // answered yes and a name request gets "saved".
  QuietForm& Open(const std::string& commandLine = "") {
    form_ = std::make_unique<QuietForm>(program_);
    form_->reportError = [](const QString&) {};
    form_->showMessage = [](const QString&) {};
    form_->askQuestion = [](const QString&, const QString&, QMessageBox::Icon) { return true; };
    form_->askName = [](const QString&, const QString&) { return QString("saved"); };
    // Counts the requests in place of opening the menu, which would wait for a choice.
    form_->editor().openWaveMenu = [this](QPoint) { ++waveMenus_; };
    form_->StartUp(commandLine);
    form_->show();
    form_->activateWindow();
    // The key helpers rely on keyboard focus, which needs an active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    return *form_;
  }
  QuietForm& OpenPure() { return Open((kit_ / "pure.bf").string()); }

  template <typename T>
  T* Get(std::string_view name) {
    // Null, with a failed check, if no control has this name or it is of another type.
    auto* widget = qobject_cast<T*>(form_->Control(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // A key as the user presses it: to the control that has the focus.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Without a focused control the key goes to the window itself.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : form_.get(), static_cast<Qt::Key>(key), modifiers);
  }
  void Undo() { Press(Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

  // Enter presses Play; the working WAV it leaves.
  std::string Render() {
    Press(Qt::Key_Return);
    // The whole file is returned, header included, so comparing two renders compares them byte for
    // byte.
    return ReadFile(program_.TempWavPath);
  }

  void ClickRightArrow(QScrollBar* bar) {
    // Four pixels from the right end lies on the arrow, and one click there raises the value by 1.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
  }
  void Type(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    // Selecting all first makes the new text replace the old. A box that already has the focus
    // keeps it, so a second call belongs to the same visit.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  }
  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  // envbox position of a point in the start-up range (500 ms).
  static QPoint At(double time, double level) {
    // Times are in samples: 22050 for 500 ms means 44100 per second. The result is rounded to the
    // nearest pixel.
    return QPointF(1 + TimeToPixel(time, 22050), 1 + LevelToPixel(level)).toPoint();
  }
  void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* view = form_->editor().envbox;
    QTest::mousePress(view, button, {}, from);
    // The stop halfway gives the gesture two moves, which must not become two steps.
    QTest::mouseMove(view, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, button, {}, to);
  }

  // Counts finished steps; typing still in progress is not among them.
  std::size_t Steps() { return form_->edits().history().UndoSteps(); }
  std::size_t RedoSteps() { return form_->edits().history().RedoSteps(); }

  TempDir home_{"boomforge_undo_"};
  fs::path kit_;
  Program program_;
  // Declared after program_ and home_, so the window is destroyed before the program data it works
  // on and before the directory is removed.
  std::unique_ptr<QuietForm> form_;
  int waveMenus_ = 0;
};

TEST_F(EditRecorderTest, ThreeEditsUndoToTheRenderBeforeAndRedoToTheRenderAfter) {
  OpenPure();
  const EnvelopeTable startEnvelopes = program_.envelopes;
  const std::string before = Render();
  // More than the 44-byte header: there are samples to compare.
  ASSERT_GT(before.size(), 44u);

  ClickRightArrow(form_->sliLev[0]);
  ClickRightArrow(form_->sliLev[0]);  // the same run: one step
  EXPECT_EQ(program_.sound.sliLev[0], 142);
  Type(Get<QLineEdit>("txtTF1"), "330");
  Drag(At(2000, 60), At(2600, 75));  // a new tone point, dragged
  // The tone envelope starts with three points in slots 0 to 2 and its end mark in slot 3. One
  // more point moves the mark to 4.
  EXPECT_EQ(EndMarkSlot(program_.envelopes.Row(kEnvTone)), 4);
  // Two slider clicks in one run, one visit to the text box and one drag.
  ASSERT_EQ(Steps(), 3u);
  const SoundParameters editedSound = program_.sound;
  const std::string after = Render();
  ASSERT_NE(after, before);

  // The focus is still in the text box, whose own undo knows nothing of the rest.
  ASSERT_EQ(QApplication::focusWidget(), Get<QLineEdit>("txtTF1"));
  for (int i = 0; i < 3; ++i) Undo();
  EXPECT_EQ(Steps(), 0u);
  EXPECT_EQ(form_->sliLev[0]->value(), 140);
  // The pure sound sets no F1, so this is the default.
  EXPECT_EQ(Get<QLineEdit>("txtTF1")->text().toStdString(), "200");
  EXPECT_EQ(program_.envelopes.EnvelopePoints, startEnvelopes.EnvelopePoints);
  // Undo has to mark the working WAV as out of date, since it still holds the edited sound.
  EXPECT_FALSE(program_.engine.WavUpToDate);
  EXPECT_EQ(Render(), before);

  for (int i = 0; i < 3; ++i) Redo();
  EXPECT_EQ(program_.sound, editedSound);
  EXPECT_EQ(Get<QLineEdit>("txtTF1")->text().toStdString(), "330");
  EXPECT_EQ(Render(), after);

  Undo();
  // Ctrl+Y is a second key for redo.
  Press(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Render(), after);
  EXPECT_EQ(RedoSteps(), 0u);
}

// A step is closed when the focus leaves the box, not at each key. Undo during a visit closes the
// step first and then takes it back.
TEST_F(EditRecorderTest, TypingIsOneStepPerFocusVisit) {
  OpenPure();
  QLineEdit* f1 = Get<QLineEdit>("txtTF1");
  Type(f1, "250");
  EXPECT_EQ(Steps(), 0u);  // still going on
  Press(Qt::Key_Tab);
  EXPECT_EQ(Steps(), 1u);
  Type(f1, "260");
  Type(f1, "270");  // the same visit
  // The click takes the focus away and ends the visit, so 260 never becomes a state of its own.
  Click(form_->butPlay);
  EXPECT_EQ(Steps(), 2u);

  Click(f1);
  Type(f1, "280");
  Undo();  // the typing in progress is the step undone
  EXPECT_EQ(f1->text().toStdString(), "270");
  Undo();
  EXPECT_EQ(f1->text().toStdString(), "250");
  EXPECT_EQ(program_.sound.txtTF1, "250");
  Redo();
  Redo();
  EXPECT_EQ(f1->text().toStdString(), "280");
  // The three steps are 200 to 250, 250 to 270 and 270 to 280.
  EXPECT_EQ(Steps(), 3u);
}

// Changes to one slider join into a step as long as each follows the last within half a second.
// The limit holds for the gap, not for the whole run: the first three clicks span 800 ms and still
// make one step.
TEST_F(EditRecorderTest, SliderRunsWithinHalfASecondAreOneStep) {
  OpenPure();
  EditRecorder::Clock::time_point now{};
  // The recorder reads this clock, which moves only when the test moves it, so a slow machine
  // cannot split a run.
  form_->edits().now = [&now] { return now; };
  QScrollBar* droop = form_->sliTDroop;

  ClickRightArrow(droop);
  now += std::chrono::milliseconds(400);
  ClickRightArrow(droop);
  now += std::chrono::milliseconds(400);
  ClickRightArrow(droop);
  EXPECT_EQ(droop->value(), 3);
  now += std::chrono::milliseconds(600);
  ClickRightArrow(droop);  // a new run
  now += std::chrono::milliseconds(100);
  Press(Qt::Key_End);  // the keyboard on the same slider joins the run
  EXPECT_EQ(droop->value(), 100);
  now += std::chrono::milliseconds(100);
  // A drag of the handle on another slider.
  QScrollBar* slope = form_->sliNSlope;
  // The slope stands at 0, the middle of its range, so the press lands on the handle.
  const QPoint middle(slope->width() / 2, slope->height() / 2);
  QTest::mousePress(slope, Qt::LeftButton, {}, middle);
  QTest::mouseMove(slope, middle + QPoint(10, 0));
  QTest::mouseMove(slope, middle + QPoint(25, 0));
  QTest::mouseRelease(slope, Qt::LeftButton, {}, middle + QPoint(25, 0));
  EXPECT_GT(slope->value(), 0);
  Click(form_->butPlay);
  // Droop 0 to 3, droop 3 to 100, and the slope drag with all its moves.
  EXPECT_EQ(Steps(), 3u);

  Undo();
  EXPECT_EQ(slope->value(), 0);
  EXPECT_EQ(droop->value(), 100);
  Undo();
  EXPECT_EQ(droop->value(), 3);
  Undo();
  EXPECT_EQ(droop->value(), 0);
  // Undo must also refresh the text that goes with the slider.
  EXPECT_EQ(form_->Control("Label1")->property("text").toString().toStdString(), "Linear");
}

// Unlike slider changes, ticks and list choices do not join: two quick clicks on the same box are
// two steps, although they leave it as it was.
TEST_F(EditRecorderTest, EachTickAndListChoiceIsAStep) {
  OpenPure();
  QCheckBox* hpf = Get<QCheckBox>("chkHPF");
  Click(hpf);
  Click(hpf);
  QComboBox* bits = Get<QComboBox>("comDB");
  Click(bits);  // opens the list
  // While the list is open its view takes the keys; below, the closed box gets the key itself.
  QTest::keyClick(bits->view(), Qt::Key_Down);
  QTest::keyClick(bits->view(), Qt::Key_Return);
  EXPECT_EQ(bits->currentIndex(), 1);
  bits->setFocus();
  QTest::keyClick(bits, Qt::Key_Down);
  EXPECT_EQ(bits->currentIndex(), 2);
  Undo();
  EXPECT_EQ(bits->currentIndex(), 1);
  Undo();
  EXPECT_EQ(bits->currentIndex(), 0);
  Undo();
  EXPECT_TRUE(hpf->isChecked());
  Undo();
  EXPECT_FALSE(hpf->isChecked());
  EXPECT_EQ(Steps(), 0u);
  // Two ticks and two choices, all of them waiting for redo.
  EXPECT_EQ(RedoSteps(), 4u);
}

// Each gesture from press to release is one step, whatever happens on the way. A copy of the row
// is kept after each gesture, so that the undos can be checked one by one in reverse.
TEST_F(EditRecorderTest, EnvelopeGesturesPasteAndResetAreOneStepEach) {
  OpenPure();
  PopMenu& menus = *form_->popMenu;
  const EnvelopeRow start = program_.envelopes.Row(kEnvTone);
  Drag(At(2000, 60), At(2600, 75));  // insert and drag
  const EnvelopeRow inserted = program_.envelopes.Row(kEnvTone);
  // Starts on the point just placed, so it moves that point and adds none.
  Drag(At(2600, 75), At(3000, 40));  // drag it on
  const EnvelopeRow moved = program_.envelopes.Row(kEnvTone);
  // Level -40 lies below the view. Letting go there removes the point, and the end mark returns to
  // slot 3.
  Drag(At(3000, 40), At(3000, -40));  // out of the view: removed
  EXPECT_EQ(EndMarkSlot(program_.envelopes.Row(kEnvTone)), 3);
  // Away from any point, a right click asks for the menu and changes nothing.
  QTest::mouseClick(form_->editor().envbox, Qt::RightButton, {}, At(15000, 50));
  EXPECT_EQ(waveMenus_, 1);
  menus.mnuCopy->trigger();  // no edit
  // Changing the envelope on view is no step either.
  form_->editor().SelectEnvelope(kEnvOvertoneA);
  const EnvelopeRow overtone = program_.envelopes.Row(kEnvOvertoneA);
  menus.mnuPaste->trigger();
  const EnvelopeRow pasted = program_.envelopes.Row(kEnvOvertoneA);
  EXPECT_EQ(pasted, program_.envelopes.ClipboardPoints);
  menus.mnuReset->trigger();
  // Insertion, move, removal, paste and reset.
  EXPECT_EQ(Steps(), 5u);

  Undo();  // the reset
  EXPECT_EQ(program_.envelopes.Row(kEnvOvertoneA), pasted);
  Undo();  // the paste
  EXPECT_EQ(program_.envelopes.Row(kEnvOvertoneA), overtone);
  Undo();  // the removal
  // The tone row comes back although overtone A was the envelope selected last: a step is not tied
  // to the current selection.
  EXPECT_EQ(program_.envelopes.Row(kEnvTone), moved);
  Undo();
  EXPECT_EQ(program_.envelopes.Row(kEnvTone), inserted);
  Undo();
  EXPECT_EQ(program_.envelopes.Row(kEnvTone), start);
  EXPECT_TRUE(program_.envelopes.clipboardFilled);  // the clipboard is no part of the sound
}

// A load replaces the whole sound and the caption in one step, and so does a generation, however
// many sounds it runs through.
TEST_F(EditRecorderTest, UndoingALoadOrAGenerationBringsTheSoundAndCaptionBefore) {
  OpenPure();
  const std::string pureCaption = form_->windowTitle().toStdString();
  EXPECT_EQ(pureCaption, "ROCK Pure - Thumpwright");
  const SoundParameters pure = program_.sound;
  const std::string pureRender = Render();

  form_->fileList->setCurrentRow(0);  // Other: choosing plays, changes nothing
  EXPECT_EQ(Steps(), 0u);
  Click(form_->butLoad);
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Other - Thumpwright");
  EXPECT_EQ(Steps(), 1u);
  Undo();
  EXPECT_EQ(form_->windowTitle().toStdString(), pureCaption);
  EXPECT_EQ(program_.sound, pure);
  EXPECT_EQ(Get<QLineEdit>("comment")->text().toStdString(), "pure");
  EXPECT_EQ(Render(), pureRender);
  Redo();
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Other - Thumpwright");
  EXPECT_EQ(form_->sliLev[0]->value(), 60);
  EXPECT_EQ(form_->chkOn[1]->isChecked(), true);

  // Generate WAVs renders Other, then Pure, and leaves Pure in the editor.
  Undo();
  // A new edit after the undo, so the history now holds this step alone.
  ClickRightArrow(form_->sliLev[4]);  // something to undo back to
  form_->popMenu->mnuMakeWAVs->trigger();
  ASSERT_TRUE(fs::exists(kit_ / "pure.wav"));
  EXPECT_EQ(form_->windowTitle().toStdString(), "All WAVs generated!");
  // The slider click and the generation; the two sounds it loaded add no steps of their own.
  EXPECT_EQ(Steps(), 2u);
  Undo();
  // The value before the generation, including the click that was never saved.
  EXPECT_EQ(program_.sound.sliLev[4], pure.sliLev[4] + 1);
  Redo();
  // Redo shows the caption of the sound in the editor, not the passing message that all WAVs are
  // done.
  EXPECT_EQ(form_->windowTitle().toStdString(), pureCaption);
  EXPECT_EQ(program_.sound, pure);
}

// Saving adds no step but renames the current state. The name belongs to that state: undoing the
// later edit keeps "Saved", undoing the one before the save brings back "Pure".
TEST_F(EditRecorderTest, ASoundSavedUnderANewNameKeepsItThroughUndoAndRedo) {
  OpenPure();
  ClickRightArrow(form_->sliDist);
  Click(form_->butSave);  // named "saved"
  ASSERT_EQ(form_->windowTitle().toStdString(), "ROCK Saved - Thumpwright");
  ClickRightArrow(form_->sliDist);
  Undo();
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Saved - Thumpwright");
  // One click was made before the save, so the saved state has the slider at 1.
  EXPECT_EQ(form_->sliDist->value(), 1);
  Undo();
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Pure - Thumpwright");
  Redo();
  Redo();
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Saved - Thumpwright");
  EXPECT_EQ(RedoSteps(), 0u);
}

// Leaves one step to undo and one to redo, then does things that must touch neither. A wrongly
// recorded edit would raise the step count and throw away the redo.
TEST_F(EditRecorderTest, RenderingPlayingChoosingAndSavingAreNoEdits) {
  OpenPure();
  Type(Get<QLineEdit>("txtTF1"), "a4");  // a render writes it as Hz
  ClickRightArrow(form_->sliLev[0]);
  Undo();  // the slider: Redo has it
  ASSERT_EQ(RedoSteps(), 1u);
  Render();
  // The render has changed the text in the sound, yet this is no edit by the user.
  EXPECT_NE(program_.sound.txtTF1, "a4");
  Click(form_->butPlay);
  form_->fileList->setCurrentRow(1);
  Press(Qt::Key_F1);
  form_->kitList->setCurrentIndex(0);
  form_->editor().SelectEnvelope(kEnvNoise);
  Click(form_->butSave);
  ASSERT_TRUE(fs::exists(kit_ / "saved.bf"));
  // Entering and leaving a text box without typing makes no step.
  Click(Get<QLineEdit>("txtTF2"));
  Press(Qt::Key_Tab);
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(RedoSteps(), 1u);
  Redo();
  EXPECT_EQ(program_.sound.sliLev[0], 141);
  Undo();
  Undo();
  // The first undo takes back the slider and the second the typing, which restores the text before
  // "a4", whatever the render wrote in between.
  EXPECT_EQ(program_.sound.txtTF1, "200");
}

// A text box has an undo of its own and could keep Ctrl+Z for itself; other controls may ignore
// the key. From all the kinds listed it has to reach the window's history.
TEST_F(EditRecorderTest, CtrlZReachesTheWindowFromEveryKindOfControl) {
  OpenPure();
  const std::vector<QWidget*> controls{
      Get<QLineEdit>("MasterTune"), form_->sliDist,    Get<QCheckBox>("chkOTrack1"),
      Get<QComboBox>("comOW1"),     form_->butHelp,    form_->fileList,
      form_->kitList,               form_->comment,    form_->chkOn[5]};
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    ClickRightArrow(form_->sliOParam);
    const int edited = form_->sliOParam->value();
    // The focus moves after the edit, so the keys go to the control under test and not to the
    // slider.
    control->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), control);
    Undo();
    EXPECT_EQ(form_->sliOParam->value(), edited - 1);
    Redo();
    EXPECT_EQ(form_->sliOParam->value(), edited);
    // Returns the slider to its start for the next control.
    Undo();
  }
}

TEST_F(EditRecorderTest, WaveMenuUndoAndRedoAreGreyedWhenThereIsNothingToDo) {
  OpenPure();
  PopMenu& menus = *form_->popMenu;
  // The real menu: a right click in the view opens it, a click on an item chooses.
  std::vector<std::pair<bool, bool>> shown;  // Undo and Redo enabled as the menu showed
  // Replaces the counter set by Open with the real menu, which is worked from inside.
  form_->editor().openWaveMenu = [&](QPoint at) {
    QAction* choose = nullptr;
    // Queued before Track, so that it runs while the menu is open. The states are read there
    // because they have to be right at the moment the menu shows.
    QTimer::singleShot(0, menus.mnuWave, [&] {
      shown.emplace_back(menus.mnuUndo->isEnabled(), menus.mnuRedo->isEnabled());
      // Undo is preferred, so the second visit undoes the drag and the third, with nothing left to
      // undo, redoes it.
      choose = menus.mnuUndo->isEnabled() ? menus.mnuUndo : menus.mnuRedo;
      if (choose->isEnabled()) {
        QTest::mouseClick(menus.mnuWave, Qt::LeftButton, {},
                          menus.mnuWave->actionGeometry(choose).center());
      } else {
        // With both items grey a click would choose nothing, so the menu is closed by hand.
        menus.mnuWave->close();
      }
    });
    menus.Track(PopMenu::kWave, at);
  };
  const QPoint empty = At(15000, 50);
  QTest::mouseClick(form_->editor().envbox, Qt::RightButton, {}, empty);  // nothing to do
  Drag(At(2000, 60), At(2600, 75));
  QTest::mouseClick(form_->editor().envbox, Qt::RightButton, {}, empty);  // chooses Undo
  EXPECT_EQ(EndMarkSlot(program_.envelopes.Row(kEnvTone)), 3);
  QTest::mouseClick(form_->editor().envbox, Qt::RightButton, {}, empty);  // chooses Redo
  EXPECT_EQ(EndMarkSlot(program_.envelopes.Row(kEnvTone)), 4);
  const std::vector<std::pair<bool, bool>> expected{{false, false}, {true, false}, {false, true}};
  EXPECT_EQ(shown, expected);
  // The redo chosen last has turned the states round again.
  EXPECT_TRUE(menus.mnuUndo->isEnabled());
  EXPECT_FALSE(menus.mnuRedo->isEnabled());
}

// ApplySoundEdit takes a complete sound from code rather than from the controls. The changes are
// made on copies, so program_ stays untouched until the call, and two parameters, an envelope and
// the caption then go in as one step.
TEST_F(EditRecorderTest, ASoundAppliedAsAnEditIsOneStep) {
  OpenPure();
  const SoundParameters pure = program_.sound;
  SoundParameters sound = pure;
  EnvelopeTable envelopes = program_.envelopes;
  sound.txtTF1 = "55";
  sound.sliLev[0] = 10;
  ParseEnvelope(envelopes, kEnvTone, "0,100 5000,0");
  form_->ApplySoundEdit(sound, envelopes, "Fitted - Thumpwright");
  EXPECT_EQ(Get<QLineEdit>("txtTF1")->text().toStdString(), "55");
  EXPECT_EQ(form_->windowTitle().toStdString(), "Fitted - Thumpwright");
  EXPECT_FALSE(program_.engine.WavUpToDate);
  EXPECT_EQ(Steps(), 1u);
  Undo();
  EXPECT_EQ(program_.sound, pure);
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Pure - Thumpwright");
}

}  // namespace
}  // namespace boomforge
