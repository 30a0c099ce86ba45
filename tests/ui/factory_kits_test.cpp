// SPDX-License-Identifier: MIT
// The factory kits as a new user meets them in the build's program folder:
// every sound plays at once from its WAV, loads, and its comment fits the
// comment box.

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "model/sound_file.h"
#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/mainform.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int kLineEditMargin = 2;  // QLineEdit's own space on each side of the text

class PlayRecordingForm : public MainForm {
 public:
  using MainForm::MainForm;
  std::vector<std::pair<fs::path, bool>> played;

 protected:
  bool PlayWav(const fs::path& wavFile) override {
    const bool ok = MainForm::PlayWav(wavFile);
    played.emplace_back(wavFile, ok);
    return ok;
  }
};

void Click(QWidget* widget, QPointF at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

TEST(FactoryKitsTest, EverySoundPlaysAtOnceLoadsAndItsCommentFits) {
  setenv("BOOMFORGE_COLOURS", "16777216", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The factory sounds with the WAVs the build rendered, copied, so that the
  // test's scratch file stays out of the build's folder (and sounds saved
  // there by hand stay out of the test).
  TempDir home("boomforge-factory-ui-");
  const fs::path factory = fs::path(BOOMFORGE_SOURCE_DIR) / "data" / "kits";
  for (const auto& kit : fs::directory_iterator(factory)) {
    fs::create_directory(home.path() / kit.path().filename());
    for (const auto& sound : fs::directory_iterator(kit.path())) {
      const fs::path relative = kit.path().filename() / sound.path().filename();
      fs::copy_file(sound.path(), home.path() / relative);
      fs::path wav = relative;
      wav.replace_extension(".wav");
      std::error_code missing;  // reported below, when the sound does not play
      fs::copy_file(fs::path(BOOMFORGE_STAGE_DIR) / wav, home.path() / wav, missing);
    }
  }
  Program program;
  program.programDir = home.path();
  PlayRecordingForm form(program);
  form.show();
  form.StartUp("");
  ASSERT_EQ(form.kitList->count(), 5);

  int sounds = 0;
  for (int kit = 0; kit < form.kitList->count(); ++kit) {
    if (kit > 0) Key(form.kitList, Qt::Key_Down);
    ASSERT_EQ(form.kitList->currentIndex(), kit);
    const std::string kitName = form.kitList->currentText().toStdString();
    for (int row = 0; row < form.fileList->count(); ++row, ++sounds) {
      const std::string name = kitName + " " + form.fileList->item(row)->text().toStdString();
      form.played.clear();
      QWidget* viewport = form.fileList->viewport();
      Click(viewport, form.fileList->visualItemRect(form.fileList->item(row)).center());
      ASSERT_EQ(form.played.size(), 1u) << name << ": nothing to play";
      EXPECT_TRUE(form.played[0].second) << name << ": " << form.played[0].first;

      Click(form.butLoad, form.butLoad->rect().center());
      EXPECT_TRUE(form.warning->isHidden()) << name << " does not load";
      const QString comment = form.comment->text();
      EXPECT_FALSE(comment.isEmpty()) << name;
      const int room = form.comment->contentsRect().width() - 2 * kLineEditMargin;
      EXPECT_LE(QFontMetrics(form.comment->font()).horizontalAdvance(comment), room)
          << name << ": \"" << comment.toStdString() << "\" does not fit the comment box";
    }
  }
  EXPECT_GE(sounds, 50);
}

}  // namespace
}  // namespace boomforge
