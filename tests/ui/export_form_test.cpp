// SPDX-License-Identifier: MIT
#include "ui/export_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kits/generation.h"
#include "kits/kit_lock.h"
#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/gen_form.h"
#include "ui/kit_exporter.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Exercises kit export from the user's side, sending key and mouse events to real Qt widgets. The
// first tests work on ExportForm alone; the ExportKitCommand tests build a MainForm on a temporary
// folder with two sounds and go from the context menu through the form to the written file. Menus
// and dialogs there wait in event loops of their own, so a Script queues the user's actions before
// the click that opens the menu. Messages and questions are redirected into told_, which holds
// them in order with a prefix for their kind.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
  QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
  QApplication::sendEvent(target, &shortcut);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Key code 0 is enough because a line edit inserts the event's text.
void Type(QWidget* target, const QString& text) {
  for (const QChar c : text) Key(target, 0, Qt::NoModifier, QString(c));
}

// Replaces the text of a line edit as a user does: select all, then type.
void Retype(QLineEdit* box, const QString& text) {
  box->setFocus();
  Key(box, Qt::Key_A, Qt::ControlModifier);
  // Deletes the selection, so that an empty `text` leaves the box empty.
  Key(box, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  Type(box, text);
}

void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF local(at);
  const QPointF global = widget->mapToGlobal(local);
  // The move comes first because widgets such as menus follow the pointer to know which item is
  // under it.
  QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}
void Click(QWidget* widget) { Click(widget, widget->rect().center()); }

TEST(ExportForm, FormatAndTargetFollowTheKeyboardAndTheFileDialog) {
  ExportForm form(nullptr, "ROCK", "/music");
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Export Kit");
  EXPECT_EQ(form.Format(), ExportFormat::Sfz);
  EXPECT_EQ(form.Target().toStdString(), "/music/ROCK");

  // Each arrow press moves one format on and swaps the extension; an sfz target has none.
  const std::pair<ExportFormat, const char*> steps[] = {
      {ExportFormat::Sf2, "/music/ROCK.sf2"}, {ExportFormat::Hydrogen, "/music/ROCK.h2drumkit"}};
  for (const auto& [format, target] : steps) {
    Key(form.comFormat, Qt::Key_Down);
    EXPECT_EQ(form.Format(), format);
    EXPECT_EQ(form.Target().toStdString(), target);
  }
  Key(form.comFormat, Qt::Key_Up);
  Key(form.comFormat, Qt::Key_Up);
  EXPECT_EQ(form.Target().toStdString(), "/music/ROCK");

  std::vector<std::string> asked;
  form.chooseTarget = [&](ExportFormat format, const QString& current) {
    asked.push_back(std::string(ExportFormatName(format)) + "|" + current.toStdString());
    // The first call returns a path; later ones return an empty string, which stands for a
    // cancelled dialog.
    return asked.size() == 1 ? QString("/elsewhere/kit") : QString();
  };
  Click(form.butBrowse);
  EXPECT_EQ(form.Target().toStdString(), "/elsewhere/kit");
  Click(form.butBrowse);  // the file dialog cancelled: the target stays
  // The second entry shows that the dialog is offered the target chosen before, not the initial
  // one.
  EXPECT_EQ(asked, (std::vector<std::string>{"sfz|/music/ROCK", "sfz|/elsewhere/kit"}));
  EXPECT_EQ(form.Target().toStdString(), "/elsewhere/kit");

  // OK with no target does not close the form; Enter with one does.
  Retype(form.txtTarget, "");
  Click(form.butOK);
  EXPECT_TRUE(form.isVisible());
  Retype(form.txtTarget, "/out/drums.sf2");
  Key(form.txtTarget, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Target().toStdString(), "/out/drums.sf2");
}

TEST(ExportForm, EscapeCancels) {
  ExportForm form(nullptr, "ROCK", "/music");
  form.show();
  // Sent to the combo box, which has the dialog above it; an unaccepted key event goes on to the
  // parent.
  Key(form.comFormat, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

// Runs the steps one after another from the event loop, each until it says it
// is done. The next run is queued before a step, so that steps go on while an
// earlier one waits in a modal menu or dialog.
class Script : public QObject {
 public:
  // The first step already runs here, before the caller has opened anything, so it must be able to
  // return false and wait.
  explicit Script(std::deque<std::function<bool()>> steps) : steps_(std::move(steps)) { Next(); }
  bool Finished() const { return steps_.empty(); }

 private:
  void Next() {
    if (steps_.empty()) return;
    // With `this` as context, the timer does not call back once the Script is destroyed. When no
    // steps are left no timer is started, and the polling ends.
    QTimer::singleShot(0, this, [this] { Next(); });
    // Taken off the queue before it runs: if the step enters an event loop, Next() runs again
    // inside it and must find the following step in front.
    std::function<bool()> step = std::move(steps_.front());
    steps_.pop_front();
    // A step that was not ready goes back to the front, so the order holds and it is tried again
    // on the next pass.
    if (!step()) steps_.push_front(std::move(step));
  }

  std::deque<std::function<bool()>> steps_;
};

template <typename T>
T* Visible(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The cast gives null for a widget of another type, so callers treat it like one that is not
    // there yet.
    if (w->isVisible() && w->objectName() == name) return qobject_cast<T*>(w);
  }
  return nullptr;
}

// A short sound without noise.
std::string SoundText(const std::string& comment) {
  return "[General]\r\nVersion=Boomforge v1.0\r\nComment=" + comment +
         "\r\n[Tone]\r\nOn=1\r\nLevel=120\r\nEnvelope=0,100 2000,50 4000,0\r\n[Noise]\r\nOn=0\r\n";
}

// SetUp writes the sounds and installs the hooks before StartUp, so the list has items to click
// and a message ends up in told_ instead of a dialog that nobody would close.
class ExportKitCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before MainForm is built; the last argument makes it replace an inherited value.
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    kit_ = home_.path() / "rock";
    fs::create_directories(kit_);
    WriteFile(kit_ / "kick.bf", SoundText("kick"));
    WriteFile(kit_ / "snare.bf", SoundText("snare"));
    program_.programDir = home_.path();
    form_ = std::make_unique<MainForm>(program_);
    form_->showMessage = [this](const QString& text) {
      told_.push_back("message|" + text.toStdString());
    };
    form_->exporter().tell = [this](const QString& text, bool failed) {
      told_.push_back((failed ? "failed|" : "told|") + text.toStdString());
    };
    // Answers with replace_, which is false unless a test sets it, so an existing target is kept
    // by default.
    form_->exporter().askReplace = [this](const QString& question) {
      told_.push_back("asked|" + question.toStdString());
      return replace_;
    };
    form_->StartUp("");
    form_->show();
  }
  void TearDown() override { form_->hide(); }

  // Right button over the sound list, "Export Kit..." with the mouse, then the
  // form answered from the keyboard: the format by arrow keys and the target typed.
  void ExportFromTheMenu(int formatSteps, const fs::path& target,
                         std::function<bool()> whileRunning = {}) {
    std::deque<std::function<bool()>> steps = {
        [this] {
          QMenu* menu = form_->popMenu->mnuMain;
          // False until the right click below has opened the menu; the Script then tries again.
          if (!menu->isVisible()) return false;
          Click(menu, menu->actionGeometry(form_->popMenu->mnuExportKit).center());
          return true;
        },
        [formatSteps, target] {
          auto* form = Visible<ExportForm>("exportform");
          if (!form) return false;
          // The form starts at sfz, so 1 press selects sf2 and 2 select h2drumkit.
          for (int i = 0; i < formatSteps; ++i) Key(form->comFormat, Qt::Key_Down);
          // Typed after the format is chosen, because changing the format rewrites the target's
          // extension.
          Retype(form->txtTarget, QString::fromStdString(target.string()));
          Key(form->txtTarget, Qt::Key_Return, Qt::NoModifier, "\r");
          return true;
        }};
    if (whileRunning) steps.push_back(whileRunning);
    // Must exist before the right click, which may not return until the menu and the dialogs after
    // it are closed.
    Script script(std::move(steps));
    // An item view receives mouse events on its viewport, and visualItemRect() uses the viewport's
    // coordinates.
    QWidget* viewport = form_->fileList->viewport();
    const QPoint at = form_->fileList->visualItemRect(form_->fileList->item(0)).center();
    Click(viewport, at, Qt::RightButton);
    EXPECT_TRUE(script.Finished());
  }

  TempDir home_{"boomforge_export_ui_"};
  fs::path kit_;
  Program program_;
  std::unique_ptr<MainForm> form_;
  std::vector<std::string> told_;
  bool replace_ = false;
};

TEST_F(ExportKitCommand, WritesTheChosenFormatAndSaysWhatWasWrittenLeavingTheSoundShown) {
  const SoundParameters shown = program_.sound;
  const fs::path target = home_.path() / "rock.sf2";
  ExportFromTheMenu(1, target);
  ASSERT_EQ(told_, std::vector<std::string>{"told|Wrote " + target.string() + " (2 sounds)"});
  // A SoundFont is a RIFF file: 4 bytes of tag and 4 of size come before the form type at offset
  // 8.
  EXPECT_EQ(ReadFile(target).substr(8, 4), "sfbk");
  // Rendering leaves the wave files in the kit's own folder, next to the sounds.
  EXPECT_TRUE(fs::exists(kit_ / "kick.wav"));
  EXPECT_TRUE(fs::exists(kit_ / "snare.wav"));
  EXPECT_EQ(program_.sound, shown);
  EXPECT_TRUE(form_->warning->isHidden());

  // The same target again: replaced only when the question is answered with OK.
  told_.clear();
  // Known contents tell a kept file from a rewritten one.
  WriteFile(target, "older");
  ExportFromTheMenu(1, target);
  EXPECT_EQ(told_, std::vector<std::string>{"asked|Replace " + target.string() + "?"});
  EXPECT_EQ(ReadFile(target), "older");
  told_.clear();
  replace_ = true;
  ExportFromTheMenu(1, target);
  // Only the last entry is compared, as the question is logged before it.
  EXPECT_EQ(told_.back(), "told|Wrote " + target.string() + " (2 sounds)");
  EXPECT_EQ(ReadFile(target).substr(8, 4), "sfbk");
}

TEST_F(ExportKitCommand, AFailureIsToldAndShowsTheWarning) {
  // The folder "missing" is never created, so the export has to stop at the target.
  const fs::path target = home_.path() / "missing" / "rock.h2drumkit";
  ExportFromTheMenu(2, target);
  EXPECT_EQ(told_, std::vector<std::string>{"failed|no such folder: " +
                                            (home_.path() / "missing").string()});
  EXPECT_FALSE(form_->warning->isHidden());
  EXPECT_FALSE(fs::exists(kit_ / "kick.wav"))
      << "nothing is rendered for a target that cannot be written";
}

TEST_F(ExportKitCommand, AKitThatAnotherProgramIsWritingIsNotExported) {
  KitLock other;
  // `other` holds the lock until the test ends, so the export meets a busy kit although both run
  // in one process.
  ASSERT_EQ(other.Lock(kit_, false), KitLock::Result::Locked);
  const fs::path target = home_.path() / "rock.sf2";
  ExportFromTheMenu(1, target);
  EXPECT_EQ(told_, std::vector<std::string>{"failed|" + std::string(kKitBusyMessage)});
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(form_->warning->isHidden());
}

TEST_F(ExportKitCommand, CancelInTheProgressDialogWritesNothing) {
  const fs::path target = home_.path() / "rock sfz";
  ExportFromTheMenu(0, target, [] {
    auto* progress = Visible<GenForm>("genform");
    // The progress dialog appears some time after the form is accepted, so this step repeats until
    // it is visible.
    if (!progress) return false;
    EXPECT_EQ(progress->windowTitle().toStdString(), "Exporting Kit...");
    Click(progress->butCancel);
    return true;
  });
  // A cancel is neither a success nor a failure: nothing is told and the warning stays hidden.
  EXPECT_TRUE(told_.empty());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(form_->warning->isHidden());
}

}  // namespace
}  // namespace boomforge
