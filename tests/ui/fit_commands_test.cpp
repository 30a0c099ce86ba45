// SPDX-License-Identifier: MIT
#include "ui/fit_commands.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "model/sound_file.h"
#include "synth/render.h"
#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

// Replaces the window's sound output with a list of paths. The waiting loops below take a
// non-empty list as the sign that a fit has loaded and played its result.
class PlayRecordingForm : public MainForm {
 public:
  using MainForm::MainForm;
  std::vector<fs::path> played;

 protected:
  bool PlayWav(const fs::path& wavFile) override {
    played.push_back(wavFile);
    return true;
  }
};

// SetUp renders the target before it opens the window, so each test starts with a finished WAV, a
// kit folder holding one sound and empty message and play lists.
class FitCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    // WriteFile neither creates directories nor reports a failed open, so the folder has to exist
    // first.
    fs::create_directories(home_.path() / "rock");
    testing::WriteFile(home_.path() / "rock" / "a.bf", "[General]\nVersion=Boomforge v1.0\n");
    program_.programDir = home_.path();
    // Inside the test directory, the temporary WAV is removed along with everything else.
    program_.TempWavPath = (home_.path() / "BoomFrg~.tmp").string();
    // The target: the factory snare a little higher, rendered.
    SoundParameters p;
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    // A fatal failure in SetUp also makes gtest skip the test body, so no test runs without its
    // target or with a null form_.
    ASSERT_TRUE(LoadSoundFile(std::string(BOOMFORGE_SOURCE_DIR) + "/data/kits/analog/snare.bf", p, envelopes));
    p.txtTF1 = "260";
    EngineState state;
    target_ = home_.path() / "hit.wav";
    ASSERT_TRUE(RenderSound(p, envelopes, state, target_.string()).ok);

    form_ = std::make_unique<PlayRecordingForm>(program_);
    // Both hooks are set before StartUp, so a message raised while starting is recorded too and
    // would upset the tests that count messages_. Errors and plain messages share the one list.
    form_->showMessage = [this](const QString& text) { messages_.push_back(text.toStdString()); };
    form_->reportError = form_->showMessage;
    form_->StartUp("");
    form_->show();
    // The lookup goes by type and object name and gives null when either differs. The pointer is
    // borrowed and valid only while form_ lives.
    commands_ = form_->findChild<FitCommands*>("fitCommands");
    ASSERT_NE(commands_, nullptr);
  }

  // Drops a file from the desktop onto the window, as a file manager does.
  void Drop(const fs::path& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    const QPoint at(200, 200);
    // Qt delivers a drop to the widget that accepted the drag's enter event, so the enter has to
    // go first. sendEvent returns after delivery, so the events and their data can live on the
    // stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
  }

  // Runs the event loop until the fit's dialog has come and gone.
  void WaitForFit(const std::function<void(FitForm&)>& whileShown = nullptr) {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<FitForm*>(QApplication::activeModalWidget());
      if (dialog != nullptr && !seen) {
        // Set before the callback runs, so whileShown is called once although the timer keeps
        // firing while the dialog stays up.
        seen = true;
        if (whileShown) whileShown(*dialog);
      }
    });
    poll.start(10);
    // Ends at the first recorded play. After 3000 rounds without one it gives up, and the caller's
    // check on played fails.
    for (int i = 0; i < 3000 && form_->played.empty(); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(seen);
  }

  void ExpectFitLoadedAndPlayed() {
    // rfind with position 0 tests for a prefix, since the digits after the point may vary:
    // "distance 0.12" passes, "distance 1.2" fails.
    EXPECT_EQ(program_.sound.comment.rfind("Fitted to hit.wav, distance 0.", 0), 0u) << program_.sound.comment;
    EXPECT_EQ(form_->comment->text().toStdString(), program_.sound.comment);
    // Guards played[0] below. A fatal assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(form_->played.size(), 1u);
    EXPECT_EQ(form_->played[0], fs::path(program_.TempWavPath));
    EXPECT_TRUE(program_.engine.WavUpToDate);  // the fitted sound was rendered for playing
  }

  // Members are destroyed in reverse order: the window goes before the program it was built on,
  // and the directory is removed last.
  testing::TempDir home_{"boomforge_fit_ui_"};
  Program program_;
  fs::path target_;
  std::unique_ptr<PlayRecordingForm> form_;
  FitCommands* commands_ = nullptr;
  std::vector<std::string> messages_;
};

TEST_F(FitCommandsTest, FitToSampleSitsInTheSoundListMenuAndLoadsAndPlaysTheResult) {
  QMenu& menu = *form_->popMenu->mnuMain;
  const QList<QAction*> actions = menu.actions();
  const qsizetype at = actions.indexOf(commands_->mnuFit);
  ASSERT_EQ(at, actions.indexOf(form_->popMenu->mnuExportKit) + 1);
  // indexOf gives -1 for an action that is not in the menu, so this also fails if the cancel entry
  // is missing.
  EXPECT_LT(at, actions.indexOf(form_->popMenu->mnuMainCancelx));
  EXPECT_EQ(commands_->mnuFit->text().toStdString(), "Fit to Sample...");

  const SoundParameters before = program_.sound;
  const auto envelopesBefore = program_.envelopes.EnvelopePoints;
  commands_->seconds = 0.3;
  // Answers the question for a file with the target's path, so the test needs no file dialog.
  commands_->askAudioFile = [this] { return QString::fromStdString(target_.string()); };
  std::vector<std::string> progress;
  std::vector<int> spent;
  std::string title;
  // The right button opens the menu; the arrow keys and Enter choose the item.
  QTimer::singleShot(0, [&] {
    // The shot is queued before the press below, so it can fire from the open menu's own event
    // loop. This assertion leaves only the lambda: with no menu showing, no key is sent.
    ASSERT_TRUE(menu.isVisible());
    menu.setActiveAction(commands_->mnuFit);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&menu, &enter);
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<FitForm*>(QApplication::activeModalWidget())) {
      // An empty title marks the first sight of the dialog, so the bar is connected once; a second
      // connection would enter each value twice.
      if (title.empty()) {
        title = dialog->windowTitle().toStdString();
        QObject::connect(dialog->bar, &QProgressBar::valueChanged, [&](int value) { spent.push_back(value); });
      }
      progress.push_back(dialog->label->text().toStdString());
    }
  });
  poll.start(5);
  // A list receives its mouse events on its viewport, so the point is in viewport coordinates.
  QWidget* viewport = form_->fileList->viewport();
  const QPointF point(10, 5);
  QMouseEvent press(QEvent::MouseButtonPress, point, viewport->mapToGlobal(point), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  // The buttons argument is the state after the event: right held for the press, none for the
  // release.
  QMouseEvent release(QEvent::MouseButtonRelease, point, viewport->mapToGlobal(point), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
  for (int i = 0; i < 3000 && form_->played.empty(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);

  ExpectFitLoadedAndPlayed();
  // back() on an empty vector is undefined, so this check has to be fatal.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().rfind("Best distance so far: 0.", 0), 0u) << progress.back();
  EXPECT_EQ(title, "Fit to Sample - hit.wav");
  // The bar moved on, never back, and stood near its end when the fit was done.
  ASSERT_GE(spent.size(), 10u);
  EXPECT_TRUE(std::is_sorted(spent.begin(), spent.end()));
  EXPECT_GE(spent.back(), 900);
  EXPECT_LE(spent.back(), 1000);
  EXPECT_TRUE(messages_.empty());

  // The fit was one edit: Ctrl+Z brings back the sound before it.
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
  QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QApplication::sendEvent(focus, &undo);
  EXPECT_EQ(program_.sound, before);
  EXPECT_EQ(program_.envelopes.EnvelopePoints, envelopesBefore);
}

TEST_F(FitCommandsTest, ADroppedFileIsFittedAndCancelKeepsTheBestSoundFound) {
  commands_->seconds = 100000;  // only Cancel ends this fit
  Drop(target_);
  WaitForFit([](FitForm& dialog) {
    // Once something better than the presets has turned up, the user has heard enough.
    QTimer::singleShot(300, &dialog, [&dialog] {
      // The dialog is the timer's context object, so the shot is dropped if the dialog is
      // destroyed first and the reference cannot dangle.
      const QPointF centre = QRectF(dialog.butCancel->rect()).center();
      QMouseEvent press(QEvent::MouseButtonPress, centre, dialog.butCancel->mapToGlobal(centre), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(dialog.butCancel, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, centre, dialog.butCancel->mapToGlobal(centre),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      // A push button counts a click when it is released inside after a press, so both events are
      // needed.
      QApplication::sendEvent(dialog.butCancel, &release);
    });
  });
  ExpectFitLoadedAndPlayed();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FitCommandsTest, AFileThatIsNotAudioIsSaidAndChangesNothing) {
  const SoundParameters before = program_.sound;
  // Drop expects both events to be accepted, so the refusal has to arrive as a message and not as
  // a rejected drag.
  Drop(home_.path() / "rock" / "a.bf");
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("not an audio file"), std::string::npos) << messages_[0];
  EXPECT_EQ(program_.sound, before);
  EXPECT_TRUE(form_->played.empty());
}

TEST_F(FitCommandsTest, AFileDroppedWhileASoundRendersStartsNoFit) {
  const SoundParameters before = program_.sound;
  bool dropped = false;
  // Both flags start at the value that fails the checks below, so a lambda that never ran cannot
  // pass for a refused drop.
  bool accepted = true;
  // Runs from the event pump inside the render that Play starts.
  QTimer::singleShot(0, form_.get(), [&] {
    dropped = true;
    // Sent by hand because Drop would expect the window to accept.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(target_.string()))});
    const QPoint at(200, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    accepted = enter.isAccepted();
  });
  QTest::mouseClick(form_->butPlay, Qt::LeftButton);
  // Gives a fit that was only queued by the drop time to show itself before the checks.
  for (int i = 0; i < 50; ++i) QApplication::processEvents();
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A loaded fit would have replaced the comment with its "Fitted to" text.
  EXPECT_EQ(program_.sound.comment, before.comment);
  EXPECT_EQ(form_->played.size(), 1u);  // the sound Play rendered, and no fit
}

}  // namespace
}  // namespace boomforge
