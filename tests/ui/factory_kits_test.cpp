// SPDX-License-Identifier: MIT
// The factory kits as a new user meets them in the build's program folder:
// every sound plays at once from its WAV, loads, and its comment fits the
// comment box; and the README's first sound can be made as it says.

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

// Drives the real main window over a private copy of the factory kits, with mouse and key events
// sent to its widgets, and checks what a user would hear, read and find on disk. CopyFactoryKits
// fills a temporary home, programDir points at it, and StartUp lists the kits from there.
// PlayRecordingForm keeps each attempt to play with its result, so a test clears played before an
// action and reads it straight after. The first test walks the whole list of sounds, and the
// second follows one sound from load through edit and play to save.
constexpr int kLineEditMargin = 2;  // QLineEdit's own space on each side of the text

// Still plays through MainForm, so a test can tell a play that was never tried (played is empty)
// from one that failed (second is false).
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

// The position is in the widget's own coordinates. sendEvent returns after the handlers have run,
// so a test can check the outcome on its next line without pumping events.
void Click(QWidget* widget, QPointF at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// These events carry no text, which is enough for keys that a widget knows by their code, such as
// Down and Return; characters go through Type.
void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void Type(QWidget* widget, const std::string& text) {
  for (const char c : text) {
    // The key code is 0 because a QLineEdit inserts the event's text. Each char becomes one QChar,
    // so the text has to be plain ASCII.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(widget, &press);
  }
}

// The factory sounds with the WAVs the build rendered, copied, so that the
// test's scratch file stays out of the build's folder (and sounds saved there
// by hand stay out of the test).
void CopyFactoryKits(const fs::path& home) {
  const fs::path factory = fs::path(BOOMFORGE_SOURCE_DIR) / "data" / "kits";
  for (const auto& kit : fs::directory_iterator(factory)) {
    // copy_file creates no directories, so the kit's folder has to exist before its first sound is
    // copied.
    fs::create_directory(home / kit.path().filename());
    for (const auto& sound : fs::directory_iterator(kit.path())) {
      // For data/kits/analog/kick.bf this is analog/kick.bf, and wav becomes analog/kick.wav, the
      // same path below the stage folder and below home.
      const fs::path relative = kit.path().filename() / sound.path().filename();
      fs::copy_file(sound.path(), home / relative);
      fs::path wav = relative;
      wav.replace_extension(".wav");
      std::error_code missing;  // reported below, when the sound does not play
      fs::copy_file(fs::path(BOOMFORGE_STAGE_DIR) / wav, home / wav, missing);
    }
  }
}

TEST(FactoryKitsTest, EverySoundPlaysAtOnceLoadsAndItsCommentFits) {
  setenv("BOOMFORGE_COLOURS", "16777216", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempDir home("boomforge-factory-ui-");
  CopyFactoryKits(home.path());
  Program program;
  program.programDir = home.path();
  PlayRecordingForm form(program);
  form.show();
  form.StartUp("");
  // Adding a kit folder to data/kits means raising this number.
  ASSERT_EQ(form.kitList->count(), 5);

  int sounds = 0;
  for (int kit = 0; kit < form.kitList->count(); ++kit) {
    // StartUp leaves the first kit chosen, so Down is pressed only for the later ones; the
    // assertion below shows that each press moved one kit on.
    if (kit > 0) Key(form.kitList, Qt::Key_Down);
    ASSERT_EQ(form.kitList->currentIndex(), kit);
    const std::string kitName = form.kitList->currentText().toStdString();
    for (int row = 0; row < form.fileList->count(); ++row, ++sounds) {
      const std::string name = kitName + " " + form.fileList->item(row)->text().toStdString();
      form.played.clear();
      QWidget* viewport = form.fileList->viewport();
      // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
      // the list itself.
      Click(viewport, form.fileList->visualItemRect(form.fileList->item(row)).center());
      ASSERT_EQ(form.played.size(), 1u) << name << ": nothing to play";
      EXPECT_TRUE(form.played[0].second) << name << ": " << form.played[0].first;

      Click(form.butLoad, form.butLoad->rect().center());
      EXPECT_TRUE(form.warning->isHidden()) << name << " does not load";
      const QString comment = form.comment->text();
      EXPECT_FALSE(comment.isEmpty()) << name;
      // With a contents width of 204 pixels, 2 go on each side and the comment may be 200 wide.
      const int room = form.comment->contentsRect().width() - 2 * kLineEditMargin;
      EXPECT_LE(QFontMetrics(form.comment->font()).horizontalAdvance(comment), room)
          << name << ": \"" << comment.toStdString() << "\" does not fit the comment box";
    }
  }
  // A kit with an empty list would pass the inner loop without a failure; this total over all kits
  // catches that.
  EXPECT_GE(sounds, 50);
}

TEST(FactoryKitsTest, TheFirstSoundOfTheReadmeIsMadeAsItSays) {
  setenv("BOOMFORGE_COLOURS", "16777216", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempDir home("boomforge-first-sound-");
  CopyFactoryKits(home.path());
  const fs::path kit = home.path() / "analog";
  // Read before the window opens, for the byte comparison at the end: saving as kick2 must leave
  // the factory sound as it was.
  const std::string factoryKick = testing::ReadFile(kit / "kick.bf");
  Program program;
  program.programDir = home.path();
  program.scratchDir = home.path() / "cache";  // as an installed copy has it
  fs::create_directory(program.scratchDir);
  PlayRecordingForm form(program);
  // Stands in for the name dialog, which would wait for a user.
  form.askName = [](const QString&, const QString&) { return QStringLiteral("kick2"); };
  form.show();
  form.StartUp("");
  ASSERT_EQ(form.kitList->currentText(), "ANALOG");

  int row = 0;
  while (row < form.fileList->count() && form.fileList->item(row)->text() != "Kick") ++row;
  // If no row is called Kick, the search stops with row equal to the count, and item(row) must not
  // be used.
  ASSERT_LT(row, form.fileList->count());
  Click(form.fileList->viewport(), form.fileList->visualItemRect(form.fileList->item(row)).center());
  Click(form.butLoad, form.butLoad->rect().center());
  auto* tf1 = qobject_cast<QLineEdit*>(form.Control("txtTF1"));
  ASSERT_NE(tf1, nullptr);
  ASSERT_EQ(tf1->text(), "165");

  tf1->setFocus();
  // With the old text selected, the first typed digit replaces it; otherwise 220 would be inserted
  // into 165.
  tf1->selectAll();
  Type(tf1, "220");
  // The click on the list has already played the factory WAV, so that entry has to go before Enter
  // is counted.
  form.played.clear();
  Key(tf1, Qt::Key_Return);
  ASSERT_EQ(form.played.size(), 1u) << "Enter plays";
  EXPECT_TRUE(form.played[0].second);
  // A plain WAV header takes 44 bytes, so a larger file holds samples too.
  EXPECT_GT(fs::file_size(form.played[0].first), 44u) << "the changed kick was rendered";
  EXPECT_EQ(form.played[0].first, program.scratchDir / "BoomFrg~.tmp");

  Click(form.butSave, form.butSave->rect().center());
  SoundParameters saved;
  EnvelopeTable envelopes;
  // Reads the sound back from disk, so the check covers the written file and not just what the
  // window holds.
  ASSERT_TRUE(LoadSoundFile((kit / "kick2.bf").string(), saved, envelopes));
  EXPECT_EQ(saved.txtTF1, "220");
  EXPECT_EQ(testing::ReadFile(kit / "kick2.wav"), testing::ReadFile(form.played[0].first));
  EXPECT_EQ(testing::ReadFile(kit / "kick.bf"), factoryKick);
}

}  // namespace
}  // namespace boomforge
