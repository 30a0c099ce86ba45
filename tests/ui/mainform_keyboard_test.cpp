// SPDX-License-Identifier: MIT
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/envelope_editor.h"
#include "ui/mainform.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kSound =
    "[General]\nVersion=Boomforge v1.0\n[Tone]\nOn=1\nEnvelope=0,100 2000,0\n[Noise]\nOn=0\n";

// Counts what reaches the sound device instead of playing it.
class KeyboardForm : public MainForm {
 public:
  using MainForm::MainForm;
  int plays = 0;
  std::vector<std::string> played;

 protected:
  bool PlayWav(const fs::path& wav) override {
    ++plays;
    played.push_back(wav.filename().string());
    return true;
  }
  void StopSound() override {}
};

// The window on the (offscreen) screen and active, so that focus moves as it does for a user.
class MainFormKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    fs::create_directories(home_.path() / "rock");
    WriteFile(home_.path() / "rock" / "kick.bf", kSound);
    WriteFile(home_.path() / "rock" / "kick.wav", "RIFF");
    WriteFile(home_.path() / "rock" / "snare.bf", kSound);
    program_.programDir = home_.path();
    form_ = std::make_unique<KeyboardForm>(program_);
    form_->StartUp("");
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  static QWidget* Focused() { return QApplication::focusWidget(); }
  static std::string FocusedName() {
    return Focused() ? Focused()->objectName().toStdString() : std::string("(none)");
  }
  // A key as the user types it: to whatever has the focus, else to the window.
  void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = Focused() ? Focused() : form_.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }

  TempDir home_;
  Program program_;
  std::unique_ptr<KeyboardForm> form_;
};

TEST_F(MainFormKeyboardTest, EnterAndSpaceStillPlayAfterARenderStartedFromPlay) {
  ASSERT_EQ(Focused(), form_->butPlay);
  Type(Qt::Key_Return);  // renders: Play is disabled meanwhile
  EXPECT_EQ(form_->plays, 1);
  EXPECT_EQ(FocusedName(), "butPlay");

  // A click in the envelope view changes the sound and takes no focus.
  QTest::mouseClick(form_->editor().envbox, Qt::LeftButton, {}, QPoint(150, 60));
  EXPECT_FALSE(program_.engine.WavUpToDate);
  EXPECT_EQ(FocusedName(), "butPlay");
  Type(Qt::Key_Return);
  EXPECT_EQ(form_->plays, 2);
  EXPECT_TRUE(program_.engine.WavUpToDate);
  EXPECT_EQ(FocusedName(), "butPlay");
  Type(Qt::Key_Space);
  EXPECT_EQ(form_->plays, 3);
  Type(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form_->plays, 4);

  // Tab goes on to the unseen button, where Enter still plays and Space does nothing.
  Type(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "nothing");
  Type(Qt::Key_Space);
  EXPECT_EQ(form_->plays, 4);
  Type(Qt::Key_Return);
  EXPECT_EQ(form_->plays, 5);
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(MainFormKeyboardTest, EnterAndKeypadEnterPressPlayFromEveryControlButACommandButton) {
  std::vector<std::string> visited;
  for (int stop = 0; stop < 60; ++stop) {
    Type(Qt::Key_Tab);
    const std::string name = FocusedName();
    if (name == "butPlay") break;
    visited.push_back(name);
    if (name == "butExit" || name == "butHelp") continue;  // Enter presses them
    SCOPED_TRACE(name);
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::KeypadModifier}) {
      const int before = form_->plays;
      Type(modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, modifiers);
      EXPECT_EQ(form_->plays, before + 1);
      EXPECT_EQ(FocusedName(), name);  // the focus stays where the user put it
    }
  }
  // Every kind of control took its turn: buttons, lists, boxes, bars, texts.
  for (const char* name : {"nothing", "kitList", "fileList", "chkOn(0)", "sliLev(0)", "txtTF1",
                           "comOW1", "comment", "chkHPF"})
    EXPECT_NE(std::find(visited.begin(), visited.end(), name), visited.end()) << name;
  // Tabbing into the list chose no entry; Enter there played the sound.
  EXPECT_EQ(form_->fileList->currentRow(), -1);
  for (const std::string& wav : form_->played) EXPECT_EQ(wav, "BoomFrg~.tmp");
}

TEST_F(MainFormKeyboardTest, OnlyAClickADoubleClickOrAFunctionKeyChoosesASound) {
  form_->fileList->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(form_->fileList->currentRow(), -1);
  EXPECT_EQ(form_->plays, 0);
  const QRect first = form_->fileList->visualItemRect(form_->fileList->item(0));
  QTest::mouseClick(form_->fileList->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(form_->played, (std::vector<std::string>{"kick.wav"}));
  QTest::mouseDClick(form_->fileList->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_GE(form_->plays, 2);
  const int plays = form_->plays;
  Type(Qt::Key_F1);
  EXPECT_EQ(form_->plays, plays + 1);
  // After a refill the list chooses nothing by itself either.
  form_->FillFileList();
  Type(Qt::Key_Tab);
  Type(Qt::Key_Backtab);
  EXPECT_EQ(FocusedName(), "fileList");
  EXPECT_EQ(form_->plays, plays + 1);
}

TEST_F(MainFormKeyboardTest, ScrollBarKeysMoveTheWayTheyPointAndTheFocusShows) {
  QScrollBar* bar = form_->sliTDroop;
  const QImage unfocused = bar->grab().toImage();
  while (Focused() != bar) Type(Qt::Key_Tab);  // as the user reaches it
  EXPECT_NE(bar->grab().toImage(), unfocused);
  bar->setValue(50);
  const std::pair<int, int> steps[] = {
      {Qt::Key_Right, 51},    {Qt::Key_Left, 50},     {Qt::Key_Up, 51},   {Qt::Key_Down, 50},
      {Qt::Key_PageUp, 60},   {Qt::Key_PageDown, 50}, {Qt::Key_Home, 0},  {Qt::Key_End, 100},
  };
  for (const auto& [key, value] : steps) {
    Type(key);
    EXPECT_EQ(bar->value(), value) << QKeySequence(key).toString().toStdString();
  }
  EXPECT_EQ(program_.sound.sliTDroop, 100);
}

TEST_F(MainFormKeyboardTest, FunctionKeysWorkWhileADropDownListIsOpen) {
  auto* waves = qobject_cast<QComboBox*>(form_->Control("comOW1"));
  waves->setFocus(Qt::TabFocusReason);
  waves->showPopup();
  ASSERT_TRUE(waves->view()->isVisible());
  ASSERT_NE(Focused(), waves);  // the open list has the keys
  Type(Qt::Key_F1);
  EXPECT_EQ(form_->played, (std::vector<std::string>{"kick.wav"}));
  EXPECT_EQ(waves->currentIndex(), 0);
  waves->hidePopup();
}

TEST_F(MainFormKeyboardTest, OnlyTheFocusedControlTakesTheWheel) {
  auto* method = qobject_cast<QComboBox*>(form_->Control("comOMethod"));
  const auto wheel = [](QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  };
  wheel(method);
  wheel(form_->sliLev[0]);
  EXPECT_EQ(method->currentIndex(), 0);
  EXPECT_EQ(form_->sliLev[0]->value(), 128);
  EXPECT_TRUE(program_.engine.WavUpToDate == false && program_.sound.comOMethod == 0);

  method->setFocus(Qt::TabFocusReason);
  wheel(method);
  EXPECT_EQ(method->currentIndex(), 1);
  form_->sliLev[0]->setFocus(Qt::TabFocusReason);
  wheel(form_->sliLev[0]);
  EXPECT_NE(form_->sliLev[0]->value(), 128);
  // The sound list still scrolls under the pointer: that changes no value.
  EXPECT_EQ(form_->fileList->currentRow(), -1);
}

TEST_F(MainFormKeyboardTest, EnterWithTheFocusNowherePressesPlay) {
  form_->butPlay->clearFocus();
  ASSERT_EQ(Focused(), nullptr);
  Type(Qt::Key_Return);
  EXPECT_EQ(form_->plays, 1);
}

}  // namespace
}  // namespace boomforge
