// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include "kits/kit_directory.h"
#include "model/sound_file.h"
#include "synth/render.h"
#include "tests/ui/qt_app.h"
#include "ui/gen_form.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;


// A short noise-free sound, so that two renders of it give the same bytes.
std::string SoundText(const std::string& comment, int toneLevel = 120) {
  // Only the tone is switched on, and toneLevel sets its level, so a test can tell two sounds
  // apart by comment or by level. The comment must hold no line break, as the rest would become a
  // line of its own in the file.
  return "[General]\nVersion=Boomforge v1.0\nComment=" + comment +
         "\n[Tone]\nOn=1\nLevel=" + std::to_string(toneLevel) +
         "\nEnvelope=0,100 2000,50 4000,0\n[Noise]\nOn=0\n[Overtones]\nOn=0\n"
         "[NoiseBand]\nOn=0\n[NoiseBand2]\nOn=0\n[Distortion]\nOn=0\n";
}

// A file that still holds this text was neither rendered nor copied over, which is how the tests
// see that a WAV was left alone.
const std::string kFakeWav = "RIFF not really a wave";

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename().string());
  // Directory order is not defined, so the names are sorted for comparison with fixed lists.
  // Capitals sort before small letters: SNARE.WAV, Snare.bf, late.bf. Subdirectories are listed as
  // well.
  std::sort(names.begin(), names.end());
  return names;
}

// One call of askQuestion, kept so that a test can check the wording, the title and the icon the
// user would have seen.
struct Question {
  std::string text;
  std::string title;
  QMessageBox::Icon icon;
};

// Answers the dialogs from queues and can press Cancel in genform at one entry.
class ScriptedForm : public MainForm {
 public:
  using MainForm::MainForm;
  // Entries count from 1, so 0 cancels nothing, and 3 presses Cancel while the third entry is
  // starting.
  int cancelAtEntry = 0;
  std::vector<std::string> labels;

 protected:
  void GenerationEntryStarted(GenForm& form, int k, int n, const std::string& wavName) override {
    MainForm::GenerationEntryStarted(form, k, n, wavName);
    // Read after the base call, so that it is the text the base class leaves in the label.
    labels.push_back(form.label->text().toStdString());
    // click() runs the connected slots at once, so the cancel is known before the work on this
    // entry begins; that entry is still expected to be finished.
    if (k == cancelAtEntry) form.butCancel->click();
  }
};

// A test writes its files into kit_ first and then calls Open, because StartUp fills the lists
// from disk.
class KitCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // plays succeed without sound hardware
    kit_ = home_.path() / "rock";
    fs::create_directories(kit_);
    program_.programDir = home_.path();
  }

  // May be called several times in a test. Each call builds a new form and then destroys the old
  // one, but program_ and the recorded messages, questions and suggestions live on, so tests that
  // loop clear what they compare.
  ScriptedForm& Open() {
    form_ = std::make_unique<ScriptedForm>(program_);
    form_->reportError = [this](const QString& text) { messages_.push_back(text.toStdString()); };
    form_->showMessage = [this](const QString& text) { messages_.push_back(text.toStdString()); };
    form_->askQuestion = [this](const QString& text, const QString& title, QMessageBox::Icon icon) {
      questions_.push_back({text.toStdString(), title.toStdString(), icon});
      // Read when the question comes, so a test can change answer_ after Open.
      return answer_;
    };
    form_->askName = [this](const QString& suggested, const QString& caption) {
      // Suggestion and caption go into one string: saving with Kick loaded gives "Kick|Save
      // As...", and a new kit, which suggests nothing, gives "|New Kit".
      suggestions_.push_back(suggested.toStdString() + "|" + caption.toStdString());
      return QString::fromStdString(name_);
    };
    // Comes after the callbacks are set, so that anything said during startup is recorded and no
    // real dialog opens.
    form_->StartUp("");
    return *form_;
  }

  // Compares the whole text, including the trailing space that marks an entry with only a WAV:
  // "Snare " is found, "Snare" is not. Gives -1 if there is no such row.
  int Row(const std::string& display) {
    for (int i = 0; i < form_->fileList->count(); ++i)
      if (form_->fileList->item(i)->text().toStdString() == display) return i;
    return -1;
  }

  std::vector<std::string> ListTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < form_->fileList->count(); ++i)
      texts.push_back(form_->fileList->item(i)->text().toStdString());
    return texts;
  }

  void Choose(const std::string& display) {
    const int row = Row(display);
    // A fatal failure leaves only Choose; the test itself goes on with the row that was chosen
    // before.
    ASSERT_GE(row, 0) << display;
    form_->fileList->setCurrentRow(row);
  }

  // isHidden tells the label's own state. isVisible would be false throughout in a test that never
  // shows the form, as a child of a hidden window is not visible.
  bool WarningShown() const { return !form_->warning->isHidden(); }

  TempDir home_{"boomforge_kits_ui_"};
  fs::path kit_;
  Program program_;
  // Declared after program_ so that it is destroyed before it.
  std::unique_ptr<ScriptedForm> form_;
  std::vector<std::string> messages_;
  std::vector<Question> questions_;
  std::vector<std::string> suggestions_;
  bool answer_ = true;
  // Left empty, it acts as a name dialog that was cancelled.
  std::string name_;
};

TEST_F(KitCommandsTest, ListsShowSoundsAndWavOnlyEntriesInAnyCase) {
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper);
    fs::remove_all(kit_);
    fs::create_directories(kit_);
    WriteFile(kit_ / (upper ? "KICK1.BF" : "kick1.bf"), SoundText("kick"));
    WriteFile(kit_ / (upper ? "KICK1.WAV" : "kick1.wav"), kFakeWav);
    WriteFile(kit_ / (upper ? "SNARE.WAV" : "snare.wav"), kFakeWav);
    // Lies beside the kits and not in one, so it must not turn up in the list.
    WriteFile(home_.path() / "loose.bf", SoundText("not in a kit"));
    Open();
    EXPECT_EQ(form_->kitList->currentText().toStdString(), "ROCK");
    // A sound and its WAV share one entry; a WAV without a sound has an entry with a space at the
    // end.
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Kick1", "Snare "}));
    Choose("Snare ");
    // There is no sound file behind this entry, so there is nothing to load.
    EXPECT_FALSE(form_->butLoad->isEnabled());
    Choose("Kick1");
    EXPECT_TRUE(form_->butLoad->isEnabled());
  }
}

TEST_F(KitCommandsTest, LoadReadsTheChosenSoundAndRefusesOtherFiles) {
  WriteFile(kit_ / "KICK1.BF", SoundText("kick one", 64));
  WriteFile(kit_ / "other.bf", "[General]\nVersion=Other 2.0\n");
  Open();
  form_->butLoad->click();  // nothing chosen
  EXPECT_EQ(form_->comment->text().toStdString(), "");

  Choose("Kick1");
  // Set by hand, so that the check below shows that the load itself marks the temporary WAV as
  // stale.
  program_.engine.WavUpToDate = true;
  form_->butLoad->click();
  EXPECT_EQ(form_->comment->text().toStdString(), "kick one");
  EXPECT_EQ(form_->sliLev[0]->value(), 64);
  EXPECT_EQ(form_->txtLev[0]->text().toStdString(), "-18.1 dB");
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Kick1 - Thumpwright");
  EXPECT_FALSE(program_.engine.WavUpToDate);
  EXPECT_FALSE(WarningShown());

  Choose("Other");
  form_->butLoad->click();
  EXPECT_TRUE(WarningShown());
  // After a refused file the caption names no sound, while the sound loaded before stays in the
  // window.
  EXPECT_EQ(form_->windowTitle().toStdString(), "Thumpwright");
  EXPECT_EQ(form_->comment->text().toStdString(), "kick one");
}

// Counts the renders of a window by their progress in its caption.
class RenderCounter : public QObject {
 public:
  // Watches the form from outside through an event filter, so the form needs no hook for it.
  // Created after Open, it does not see the captions set during startup.
  explicit RenderCounter(MainForm& form) : form_(form) { form.installEventFilter(this); }
  int renders = 0;
  bool playEnabledDuringRender = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) {
      const bool progress = form_.windowTitle().endsWith('%');
      // Counts only the step from a caption without a percent sign to one with it. The captions
      // "Name", "10%", "20%", "Name", "10%" make two renders: the second percentage finds
      // inRender_ already true, and the plain caption clears it.
      if (progress && !inRender_) ++renders;
      if (progress && form_.butPlay->isEnabled()) playEnabledDuringRender = true;
      inRender_ = progress;
    }
    // false passes the event on, so the form handles it as usual.
    return false;
  }

 private:
  MainForm& form_;
  bool inRender_ = false;
};

TEST_F(KitCommandsTest, PlayRendersOnlyAfterAChangeThatCounts) {
  Open();
  const QString caption = form_->windowTitle();
  RenderCounter counter(*form_);
  form_->butPlay->click();
  form_->butPlay->click();
  // The second click finds the temporary WAV up to date and plays it without a new render.
  EXPECT_EQ(counter.renders, 1);
  EXPECT_FALSE(counter.playEnabledDuringRender);
  EXPECT_TRUE(form_->butPlay->isEnabled());
  EXPECT_EQ(form_->windowTitle(), caption);
  EXPECT_FALSE(WarningShown());

  form_->sliLev[3]->setValue(30);  // noise band 1 is off
  form_->butPlay->click();
  EXPECT_EQ(counter.renders, 1);
  form_->sliLev[0]->setValue(30);
  form_->butPlay->click();
  EXPECT_EQ(counter.renders, 2);
}

TEST_F(KitCommandsTest, PlayThatCannotWriteItsFileSaysSoAndShowsWarning) {
  Open();
  // Set after Open, which chooses a path of its own.
  program_.TempWavPath = (home_.path() / "no such dir" / "BoomFrg~.tmp").string();
  form_->butPlay->click();
  EXPECT_EQ(messages_, (std::vector<std::string>{"Can't open working file!"}));
  EXPECT_TRUE(WarningShown());
  // The button is off during a render, so a failed one has to switch it on again.
  EXPECT_TRUE(form_->butPlay->isEnabled());
}

TEST_F(KitCommandsTest, TemporaryFileMovesOutOfAReadOnlyProgramDirectory) {
  fs::permissions(home_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  Open();
  // Writing is allowed again before Play, so a program that still used this folder would succeed
  // and leave the file that the last check looks for.
  fs::permissions(home_.path(), fs::perms::owner_all);
  const fs::path temp = program_.TempWavPath;
  EXPECT_EQ(temp.filename(), "BoomFrg~.tmp");
  // The directory only has to differ from the program's; the test does not fix which one is taken.
  EXPECT_NE(temp.parent_path(), home_.path());
  form_->butPlay->click();
  EXPECT_TRUE(program_.engine.WavUpToDate);
  EXPECT_GT(fs::file_size(temp), 44u);
  EXPECT_FALSE(fs::exists(home_.path() / "BoomFrg~.tmp"));
}

// The samples of a WAV file of ours, past its 44-byte header.
std::string WavData(const fs::path& path) { return ReadFile(path).substr(44); }

// What a fresh run renders for the sound file: the pair on disk must match it.
std::string FreshRenderData(const fs::path& soundFile, const fs::path& out) {
  // Everything is built afresh, so no state of the window or its engine can slip into the expected
  // samples.
  SoundParameters sound;
  EnvelopeTable envelopes;
  EngineState engine;
  SetStartupEnvelopes(envelopes);
  EXPECT_TRUE(LoadSoundFile(soundFile.string(), sound, envelopes));
  // The callers keep this file out of the kit's folder, where Files would list it.
  EXPECT_TRUE(RenderSound(sound, envelopes, engine, out.string()).ok);
  return WavData(out);
}

TEST_F(KitCommandsTest, SaveOfANewNameWritesASoundAndItsOwnWav) {
  WriteFile(kit_ / "kick.bf", SoundText("kick", 100));
  for (const bool playFirst : {false, true}) {
    SCOPED_TRACE(playFirst);
    // fs::remove returns false for a file that is not there, so the first round needs no special
    // case.
    fs::remove(kit_ / "boom.bf");
    fs::remove(kit_ / "boom.wav");
    Open();
    Choose("Kick");
    form_->butLoad->click();
    if (playFirst) {
      form_->butPlay->click();
      // Copying the temporary file as it stands would now give a WAV with the old level beside a
      // boom.bf with the new one.
      form_->sliLev[0]->setValue(150);  // the temporary file is stale again
    }
    name_ = "boom";
    suggestions_.clear();
    form_->butSave->click();
    // The name suggested is that of the loaded sound, not an empty field.
    EXPECT_EQ(suggestions_, (std::vector<std::string>{"Kick|Save As..."}));
    EXPECT_TRUE(questions_.empty());
    EXPECT_FALSE(WarningShown());
    ASSERT_TRUE(fs::exists(kit_ / "boom.bf"));
    // The WAV must hold what boom.bf itself renders to, whether or not a play came before the
    // save.
    EXPECT_EQ(WavData(kit_ / "boom.wav"), FreshRenderData(kit_ / "boom.bf", home_.path() / "x.wav"));
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Boom", "Kick"}));
    EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Boom - Thumpwright");
    EXPECT_TRUE(program_.engine.WavUpToDate);
    EXPECT_EQ(Files(kit_), (std::vector<std::string>{"boom.bf", "boom.wav", "kick.bf"}));
  }
}

TEST_F(KitCommandsTest, SaveOverAWavOnlyNameAsksFirstAndWritesOverTheNameOnDisk) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    fs::remove_all(kit_);
    fs::create_directories(kit_);
    WriteFile(kit_ / "SNARE.WAV", kFakeWav);
    Open();
    Choose("Snare ");
    name_ = "Snare";
    answer_ = ok;
    questions_.clear();
    suggestions_.clear();
    // Written after the list was filled, so its entry below shows that saving reads the folder
    // again, even when the question is answered with no.
    WriteFile(kit_ / "late.bf", SoundText("appeared meanwhile"));
    form_->butSave->click();
    EXPECT_EQ(suggestions_, (std::vector<std::string>{"Snare|Save As..."}));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].text, "Overwrite WAV file?");
    EXPECT_EQ(questions_[0].title, "Snare");
    EXPECT_EQ(questions_[0].icon, QMessageBox::Question);
    if (ok) {
      // The new sound takes the spelling that was typed, while the samples go into the SNARE.WAV
      // already on disk and not into a second Snare.wav.
      EXPECT_EQ(Files(kit_), (std::vector<std::string>{"SNARE.WAV", "Snare.bf", "late.bf"}));
      EXPECT_EQ(WavData(kit_ / "SNARE.WAV"), WavData(program_.TempWavPath));
      // With a sound behind it, the entry has lost its trailing space.
      EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Late", "Snare"}));
    } else {
      EXPECT_EQ(Files(kit_), (std::vector<std::string>{"SNARE.WAV", "late.bf"}));
      EXPECT_EQ(ReadFile(kit_ / "SNARE.WAV"), kFakeWav);
      EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Late", "Snare "}));  // refreshed
    }
  }
}

TEST_F(KitCommandsTest, SaveOverASoundWithItsWavReplacesBothWithoutAsking) {
  // The line in front of the sections is there to see that saving changes the existing file and
  // does not write a new one from nothing.
  WriteFile(kit_ / "KICK1.BF", "; kept\n" + SoundText("old", 40));
  WriteFile(kit_ / "KICK1.WAV", kFakeWav);
  Open();
  form_->sliLev[0]->setValue(90);
  // Typed in small letters, the name must still find KICK1.BF and KICK1.WAV, or the kit would end
  // up with four files.
  name_ = "kick1";
  form_->butSave->click();
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(Files(kit_), (std::vector<std::string>{"KICK1.BF", "KICK1.WAV"}));
  const std::string text = ReadFile(kit_ / "KICK1.BF");
  EXPECT_NE(text.find("; kept"), std::string::npos);
  EXPECT_NE(text.find("Level=90"), std::string::npos);
  EXPECT_EQ(WavData(kit_ / "KICK1.WAV"), FreshRenderData(kit_ / "KICK1.BF", home_.path() / "x.wav"));
  EXPECT_FALSE(WarningShown());
  // Saved without a load: the caption names the file written, in its spelling on disk.
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Kick1 - Thumpwright");
}

TEST_F(KitCommandsTest, SaveNeverLeavesAWavThatDoesNotMatchItsSound) {
  struct Case {
    std::string blocked;  // a directory in the way of this file; "" for a failing render
    std::vector<std::string> files;  // regular files afterwards
  };
  const Case cases[] = {
      {"boom.bf", {"BOOM.WAV"}},  // no sound written: the old WAV stays, nothing copied
      {"boom.wav", {"boom.bf"}},  // sound written, the copy failed
      {"", {"boom.bf"}},          // sound written, the render failed: the stale WAV goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    fs::remove_all(kit_);
    fs::create_directories(kit_);
    if (c.blocked.empty()) {
      WriteFile(kit_ / "boom.bf", SoundText("old"));
      WriteFile(kit_ / "BOOM.WAV", kFakeWav);
    } else {
      // A directory that is not empty can be neither opened as a file nor deleted by a plain
      // remove, so the step that writes this name has to fail.
      fs::create_directories(kit_ / c.blocked / "inside");
      if (c.blocked == "boom.bf") WriteFile(kit_ / "BOOM.WAV", kFakeWav);
    }
    Open();
    if (c.blocked.empty())
      program_.TempWavPath = (home_.path() / "no such dir" / "BoomFrg~.tmp").string();
    name_ = "boom";
    form_->butSave->click();
    EXPECT_TRUE(WarningShown());
    std::vector<std::string> files;
    // The blocking directory is in the listing too, so only regular files are compared.
    for (const std::string& file : Files(kit_))
      if (fs::is_regular_file(kit_ / file)) files.push_back(file);
    EXPECT_EQ(files, c.files);
    if (c.blocked == "boom.bf") {
      // Since no new sound was written, the old WAV has to keep its bytes too.
      EXPECT_EQ(ReadFile(kit_ / "BOOM.WAV"), kFakeWav);
    }
  }
}

TEST_F(KitCommandsTest, SaveCancelledOrWithoutAKitWritesNothing) {
  Open();
  const QString caption = form_->windowTitle();
  name_ = "";
  form_->butSave->click();
  EXPECT_TRUE(Files(kit_).empty());
  EXPECT_FALSE(WarningShown());
  EXPECT_EQ(form_->windowTitle(), caption);

  fs::remove_all(kit_);
  // Fills the list again after the folder has gone, so that no kit is chosen when Save is pressed.
  form_->FillKitList();
  name_ = "boom";
  form_->butSave->click();
  EXPECT_TRUE(WarningShown());
  // Without a kit the sound must not land in the program's own folder either; only the temporary
  // file may be there.
  EXPECT_EQ(Files(home_.path()), (std::vector<std::string>{"BoomFrg~.tmp"}));
}

TEST_F(KitCommandsTest, NamesThatAreNoPlainFileNamesAreRefused) {
  // The last name is a legal file name on Linux, but the backslash is refused all the same.
  const char* names[] = {"..", ".", "a/b", "..\\x"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Open();
    const int kits = form_->kitList->count();
    name_ = name;
    form_->butSave->click();
    EXPECT_TRUE(WarningShown());
    // Hidden by hand, so that the next check sees a new warning and not the one from Save.
    form_->warning->hide();
    form_->popMenu->mnuNewKit->trigger();
    EXPECT_TRUE(WarningShown());
    EXPECT_EQ(form_->kitList->count(), kits);
    EXPECT_TRUE(Files(kit_).empty());
    // A name such as ".." would write outside the kit, so the folder above is checked as well.
    EXPECT_EQ(Files(home_.path()), (std::vector<std::string>{"BoomFrg~.tmp", "rock"}));
  }
}

TEST_F(KitCommandsTest, DeleteFileAsksAndDeletesOnlyTheEntrysFiles) {
  struct Case {
    std::string entry;
    bool ok;
    std::vector<std::string> left;
    bool warning;
  };
  const Case cases[] = {
      {"Kick", true, {"SNARE.WAV", "tom.bf"}, false},
      {"Tom", true, {"KICK.BF", "KICK.WAV", "SNARE.WAV"}, true},  // it had no WAV
      {"Snare ", true, {"KICK.BF", "KICK.WAV", "tom.bf"}, false},
      {"Kick", false, {"KICK.BF", "KICK.WAV", "SNARE.WAV", "tom.bf"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + (c.ok ? " OK" : " Cancel"));
    // Each case deletes files, so the kit is built again from nothing.
    fs::remove_all(kit_);
    fs::create_directories(kit_);
    WriteFile(kit_ / "KICK.BF", SoundText("kick"));
    WriteFile(kit_ / "KICK.WAV", kFakeWav);
    WriteFile(kit_ / "SNARE.WAV", kFakeWav);
    WriteFile(kit_ / "tom.bf", SoundText("tom"));
    Open();
    Choose(c.entry);
    answer_ = c.ok;
    questions_.clear();
    form_->popMenu->mnuDelete->trigger();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].text, "Delete this sound?");
    // The title carries the entry's text as listed, so for a WAV without a sound it ends in a
    // space.
    EXPECT_EQ(questions_[0].title, "ROCK " + c.entry);
    EXPECT_EQ(questions_[0].icon, QMessageBox::Warning);
    EXPECT_EQ(Files(kit_), c.left);
    EXPECT_EQ(WarningShown(), c.warning);
    // The kit starts with three entries for its four files, as KICK.BF and KICK.WAV share one; a
    // confirmed delete leaves two.
    EXPECT_EQ(form_->fileList->count(), c.ok ? 2 : 3);
  }
  // With no row chosen there is nothing to delete, so the question must not even be asked.
  form_->fileList->setCurrentRow(-1);
  questions_.clear();
  form_->popMenu->mnuDelete->trigger();
  EXPECT_TRUE(questions_.empty());
}

TEST_F(KitCommandsTest, NewKitAddsTheNameInUpperCaseAndChoosesIt) {
  WriteFile(kit_ / "kick.bf", SoundText("kick"));
  Open();
  name_ = "drums";
  form_->popMenu->mnuNewKit->trigger();
  // A new kit has no name to suggest, so the part before the bar is empty.
  EXPECT_EQ(suggestions_, (std::vector<std::string>{"|New Kit"}));
  EXPECT_TRUE(fs::is_directory(home_.path() / "drums"));
  ASSERT_EQ(form_->kitList->count(), 2);
  EXPECT_EQ(form_->kitList->currentText().toStdString(), "DRUMS");
  EXPECT_EQ(form_->fileList->count(), 0);
  EXPECT_FALSE(WarningShown());

  name_ = "Rock";  // exists already as rock: said, and still chosen
  form_->popMenu->mnuNewKit->trigger();
  EXPECT_TRUE(WarningShown());
  EXPECT_EQ(Files(home_.path()), (std::vector<std::string>{"BoomFrg~.tmp", "drums", "rock"}));
  // The list has grown to three entries although the disk still holds two kit folders.
  ASSERT_EQ(form_->kitList->count(), 3);
  EXPECT_EQ(form_->kitList->currentText().toStdString(), "ROCK");
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Kick"}));

  name_ = "";
  // An empty name is a cancelled dialog and adds no entry.
  form_->popMenu->mnuNewKit->trigger();
  EXPECT_EQ(form_->kitList->count(), 3);
}

TEST_F(KitCommandsTest, GenerateStopsAfterTheSoundThatWasCancelledAndGoesOnLater) {
  for (const char* name : {"a", "b", "c", "d", "e"})
    WriteFile(kit_ / (std::string(name) + ".bf"), SoundText(std::string("sound ") + name));
  WriteFile(kit_ / "A.WAV", kFakeWav);  // never replaced
  Open();
  // Entries run in list order, so the third is c: a, b and c are dealt with, d and e are not.
  form_->cancelAtEntry = 3;
  form_->popMenu->mnuMakeWAVs->trigger();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].text, "Generate all the WAV files for this kit?");
  EXPECT_EQ(questions_[0].title, "ROCK");
  EXPECT_EQ(questions_[0].icon, QMessageBox::Question);
  // A is announced like the others although its WAV exists and is kept.
  EXPECT_EQ(form_->labels, (std::vector<std::string>{"A.wav", "B.wav", "C.wav"}));
  EXPECT_EQ(ReadFile(kit_ / "A.WAV"), kFakeWav);
  EXPECT_TRUE(fs::exists(kit_ / "b.wav"));
  // Cancel pressed during c still leaves a whole WAV for it, not one cut short.
  EXPECT_EQ(WavData(kit_ / "c.wav"), FreshRenderData(kit_ / "c.bf", home_.path() / "x.wav"));
  EXPECT_FALSE(fs::exists(kit_ / "d.wav"));
  EXPECT_FALSE(fs::exists(kit_ / "e.wav"));
  EXPECT_EQ(form_->windowTitle().toStdString(), "All WAVs generated!");
  EXPECT_EQ(form_->comment->text().toStdString(), "sound c");  // the window shows it
  // So the next Play renders the sound now in the window and does not reuse an older temporary
  // file.
  EXPECT_FALSE(program_.engine.WavUpToDate);
  EXPECT_FALSE(WarningShown());
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));  // not refilled
  // The progress window must be gone from the form's children after a cancelled run.
  EXPECT_EQ(form_->findChild<GenForm*>(), nullptr);

  form_->cancelAtEntry = 0;
  form_->labels.clear();
  form_->popMenu->mnuMakeWAVs->trigger();
  // The second run goes through all five entries again.
  EXPECT_EQ(form_->labels.size(), 5u);
  EXPECT_TRUE(fs::exists(kit_ / "e.wav"));
  EXPECT_EQ(form_->comment->text().toStdString(), "sound e");
}

TEST_F(KitCommandsTest, GenerateSkipsARefusedFileWithWarning) {
  WriteFile(kit_ / "a.bf", SoundText("sound a"));
  WriteFile(kit_ / "b.bf", "[General]\nVersion=Other 2.0\n");
  WriteFile(kit_ / "c.bf", SoundText("sound c"));
  Open();
  form_->popMenu->mnuMakeWAVs->trigger();
  // b.bf names another program as its version, so it gets no WAV, and the run goes on to c.
  EXPECT_EQ(Files(kit_), (std::vector<std::string>{"a.bf", "a.wav", "b.bf", "c.bf", "c.wav"}));
  EXPECT_TRUE(WarningShown());
  EXPECT_EQ(form_->windowTitle().toStdString(), "All WAVs generated!");
}

TEST_F(KitCommandsTest, GenerateOnAKitWithoutSoundsLeavesTheCaption) {
  WriteFile(kit_ / "snare.wav", kFakeWav);
  Open();
  const QString caption = form_->windowTitle();
  form_->popMenu->mnuMakeWAVs->trigger();
  // The question comes before the sounds are looked for, so it is asked even though there is
  // nothing to generate.
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(form_->labels.empty());
  EXPECT_EQ(form_->windowTitle(), caption);
  EXPECT_EQ(Files(kit_), (std::vector<std::string>{"snare.wav"}));

  // From here on the answer is no, and a kit that does have a sound must stay without its WAV.
  answer_ = false;
  WriteFile(kit_ / "kick.bf", SoundText("kick"));
  form_->popMenu->mnuMakeWAVs->trigger();
  EXPECT_TRUE(form_->labels.empty());
  EXPECT_FALSE(fs::exists(kit_ / "kick.wav"));
}

TEST_F(KitCommandsTest, DeleteWavsLeavesWavOnlyEntriesAndWarnsOfAMissingWav) {
  WriteFile(kit_ / "a.bf", SoundText("a"));
  WriteFile(kit_ / "A.WAV", kFakeWav);
  WriteFile(kit_ / "b.bf", SoundText("b"));
  WriteFile(kit_ / "c.wav", kFakeWav);
  Open();
  answer_ = false;
  form_->popMenu->mnuDeleteWAVs->trigger();
  // Refused, the command leaves the files as they are; the two questions counted below are this
  // one and the confirmed one.
  EXPECT_TRUE(fs::exists(kit_ / "A.WAV"));
  answer_ = true;
  form_->popMenu->mnuDeleteWAVs->trigger();
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1].text, "Delete all the WAV files for this kit?");
  EXPECT_EQ(questions_[1].title, "Thumpwright");
  EXPECT_EQ(questions_[1].icon, QMessageBox::Question);
  // A.WAV goes because a.bf can render it again, whatever the case of the names; c.wav has no
  // sound behind it and stays.
  EXPECT_EQ(Files(kit_), (std::vector<std::string>{"a.bf", "b.bf", "c.wav"}));
  // The warning is for b, which had no WAV to delete.
  EXPECT_TRUE(WarningShown());
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{"A", "B", "C "}));
}

TEST_F(KitCommandsTest, RightButtonOpensTheMenuWithTheKitsWavSize) {
  // Together 3000 + 2200 = 5200 bytes, shown as 5k. Dividing each file by 1024 and cutting off the
  // rest before adding would give 2 + 2 = 4.
  WriteFile(kit_ / "a.wav", std::string(3000, 'x'));
  WriteFile(kit_ / "b.wav", std::string(2200, 'x'));
  Open();
  form_->show();
  QString caption;
  bool opened = false;
  QTimer::singleShot(0, [&] {
    // Runs while the menu is open: the right click below does not return until the menu closes, so
    // the timer is set first.
    opened = form_->popMenu->mnuMain->isVisible();
    caption = form_->popMenu->mnuDeleteWAVs->text();
    // Ends the menu's event loop; without it the click would not return and the test would hang.
    form_->popMenu->mnuMain->close();
  });
  QWidget* viewport = form_->fileList->viewport();
  form_->fileList->setCurrentRow(0);
  // The right button opens the menu for the chosen entry; it chooses none itself.
  const QPointF at = form_->fileList->visualItemRect(form_->fileList->item(1)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  EXPECT_EQ(form_->fileList->currentRow(), 0);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
  // Checked without pumping events first, so the menu has to open during the click itself.
  EXPECT_TRUE(opened);
  EXPECT_EQ(caption.toStdString(), "Delete WAVs (5k)");
  form_->hide();
}

TEST_F(KitCommandsTest, HelpOpensTheManualOrSaysPlainlyThatItIsMissing) {
  WriteFile(home_.path() / "boomfrg.html", "<html><body><h1>Boomforge manual</h1></body></html>");
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present);
    if (!present) fs::remove(home_.path() / "boomfrg.html");
    Open();
    form_->butHelp->click();
    // Open has replaced the form, so this finds the new form's help window and not the one from
    // the round before.
    auto* help = form_->findChild<QDialog*>("helpWindow");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QString text = help->findChild<QTextBrowser*>("helpText")->toPlainText();
    // The two checks work as a pair: the manual's text and the notice that it is missing must not
    // appear together, and one of them must be there.
    EXPECT_EQ(text.contains("Boomforge manual"), present);
    EXPECT_EQ(text.contains("The manual is missing"), !present);
    help->close();
  }
}

}  // namespace
}  // namespace boomforge
