// SPDX-License-Identifier: MIT
#include <filesystem>
#include <string>
#include <vector>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/mainform.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

// Tone is the one section switched on, so the render has a single source, and its envelope falls
// to 0 at 3000.
constexpr const char* kShortSound =
    "[General]\nVersion=Boomforge v1.0\n[Tone]\nOn=1\nLevel=120\nEnvelope=0,100 2000,50 3000,0\n"
    "[Noise]\nOn=0\n[Overtones]\nOn=0\n[NoiseBand]\nOn=0\n[NoiseBand2]\nOn=0\n[Distortion]\nOn=0\n";

// Keeps every call that would reach the sound device, in order.
class LoggingForm : public MainForm {
 public:
  using MainForm::MainForm;
  std::vector<std::string> calls;
  // Holds the full path, since calls keeps just the file name; the test compares it with
  // TempWavPath at the end.
  fs::path lastPlayed;

 protected:
  bool PlayWav(const fs::path& wav) override {
    calls.push_back("play " + wav.filename().string());
    lastPlayed = wav;
    return true;
  }
  void StopSound() override { calls.push_back("stop"); }
};

class MainFormPlaybackTest : public ::testing::Test {
 protected:
  // Opens no window, so a test can write its sound files before StartUp lists the kit.
  void SetUp() override {
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    fs::create_directories(home_.path() / "rock");
    program_.programDir = home_.path();
  }

  // visualItemRect answers in viewport coordinates, so the click has to go to the viewport and not
  // to the list itself.
  void ClickItem(LoggingForm& form, int row) {
    const QRect item = form.fileList->visualItemRect(form.fileList->item(row));
    QTest::mouseClick(form.fileList->viewport(), Qt::LeftButton, {}, item.center());
  }

  TempDir home_{"boomforge-playback-"};
  Program program_;
};

TEST_F(MainFormPlaybackTest, ChosenEntriesAndPlayReachTheDeviceInTurn) {
  const fs::path kit = home_.path() / "rock";
  WriteFile(kit / "KICK1.BF", kShortSound);
  WriteFile(kit / "KICK1.WAV", "RIFF kick");
  WriteFile(kit / "SNARE.WAV", "RIFF snare");
  WriteFile(kit / "tom.bf", kShortSound);

  LoggingForm form(program_);
  form.StartUp("");
  ASSERT_EQ(form.fileList->count(), 3);  // Kick1, Snare, Tom
  // Choosing a row from code plays too: this gives the first expected call, SNARE.WAV.
  form.fileList->setCurrentRow(1);
  ClickItem(form, 0);
  ClickItem(form, 0);  // the chosen entry again
  ClickItem(form, 2);  // no WAV: whatever plays stops
  // F2 stands for row 1, so SNARE.WAV plays after the stop that Tom caused.
  QTest::keyClick(form.fileList, Qt::Key_F2);
  ClickItem(form, 0);
  // Loading adds no call of its own: the next logged entry is the stop made by Play.
  form.butLoad->click();
  form.butPlay->click();  // renders, stops what plays, then plays the render
  form.butPlay->click();  // nothing changed: plays the same file again
  EXPECT_TRUE(form.warning->isHidden());

  const std::vector<std::string> expected{
      "play SNARE.WAV", "play KICK1.WAV", "play KICK1.WAV", "stop",          "play SNARE.WAV",
      "play KICK1.WAV", "stop",           "play BoomFrg~.tmp", "play BoomFrg~.tmp"};
  EXPECT_EQ(form.calls, expected);
  EXPECT_EQ(form.lastPlayed, fs::path(program_.TempWavPath));
  // A 44-byte header plus 2400 samples of two bytes is 4844 bytes, and the render must be longer.
  EXPECT_GT(fs::file_size(program_.TempWavPath), 44u + 2u * 2400u);
}

}  // namespace
}  // namespace boomforge
