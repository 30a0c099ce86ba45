// SPDX-License-Identifier: MIT
// Generate WAVs while another program holds the kit.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "kits/generation.h"
#include "kits/kit_lock.h"
#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"
#include "ui/program.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

// Runs Generate WAVs on a kit while a second KitLock holds it, as another program would, and again
// once that lock is gone. Click sends a press and a release of the given button to a widget. The
// menu runs its own event loop, so the timer with the click on the menu item has to be set before
// the right click that opens the menu. The first run must give one busy message and no WAV, the
// second no message and a kick.wav.
void Click(QWidget* widget, QPointF at, Qt::MouseButton button) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

TEST(KitBusy, GenerateWavsOnAKitThatAnotherProgramWritesSaysSoAndWritesNothing) {
  setenv("BOOMFORGE_COLOURS", "16777216", 1);
  const testing::TempDir home("boomforge_busy_ui_");
  const fs::path kit = home.path() / "rock";
  fs::create_directories(kit);
  testing::WriteFile(kit / "kick.bf",
                     "[General]\nVersion=Boomforge v1.0\n[Tone]\nOn=1\nEnvelope=0,100 100,0\n");
  Program program;
  program.programDir = home.path();
  MainForm form(program);
  std::vector<std::string> messages;
  form.showMessage = [&](const QString& text) { messages.push_back(text.toStdString()); };
  // Says yes to the question before generating, so that only the lock can stop the run.
  form.askQuestion = [](const QString&, const QString&, QMessageBox::Icon) { return true; };
  form.StartUp("");
  form.show();

  KitLock other;
  // Without this lock the checks below would prove nothing, so a failure ends the test.
  ASSERT_EQ(other.Lock(kit, false), KitLock::Result::Locked);
  // Right button on the list, then a click on Generate WAVs in the menu it opens.
  QTimer::singleShot(0, [&] {
    QMenu* menu = form.popMenu->mnuMain;
    Click(menu, menu->actionGeometry(form.popMenu->mnuMakeWAVs).center(), Qt::LeftButton);
  });
  QWidget* viewport = form.fileList->viewport();
  Click(viewport, form.fileList->visualItemRect(form.fileList->item(0)).center(), Qt::RightButton);
  QApplication::processEvents();

  EXPECT_EQ(messages, (std::vector<std::string>{kKitBusyMessage}));
  // Pins the wording, since the check above would pass with any text in the constant.
  EXPECT_EQ(kKitBusyMessage, std::string("Another program is writing this kit"));
  EXPECT_FALSE(fs::exists(kit / "kick.wav"));
  EXPECT_NE(form.windowTitle().toStdString(), "All WAVs generated!");

  // The same command has to work now, which shows that the lock was the cause and that the refusal
  // left nothing behind in the window.
  other.Unlock();
  messages.clear();
  form.popMenu->mnuMakeWAVs->trigger();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(fs::exists(kit / "kick.wav"));
  form.hide();
}

}  // namespace
}  // namespace boomforge
