// SPDX-License-Identifier: MIT
#include "ui/waveform_window.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "analysis/sound_analysis.h"
#include "analysis/wav_file.h"
#include "tests/wav_bytes.h"
#include "tests/test_files.h"
#include "tests/ui/qt_app.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"
#include "ui/waveform_plots.h"
#include "ui/waveform_text.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using namespace boomforge::testing;

// Drives a WaveformWindow attached to a real main form, with key presses and mouse clicks on a
// temporary program directory holding one good and one broken WAV. The form starts a sound and
// then emits wavReady; the window takes the sound up later, so tests run processEvents before they
// look at current(), previous() or the labels. The fixture's event list records plays and signals
// in one sequence, and the expected figures come from analysing the same file again.
constexpr std::array<const char*, WaveformWindow::kFigures> kValueNames{
    "txtLength", "txtSamples", "txtPeak", "txtRms", "txtClipped", "txtDc", "txtPeakFrequency"};

// Clipped at the 16-bit limits where the amplitude goes beyond them.
std::vector<int16_t> Sine(double hz, double amplitude, size_t count) {
  std::vector<int16_t> s(count);
  for (size_t i = 0; i < count; ++i) {
    // The clamp comes before the cast because an amplitude of 40000 does not fit in 16 bits: a
    // peak of 40000 becomes 32767. The limits are long to match the type lround returns, as
    // std::clamp takes one type for all three arguments.
    const long v =
        std::lround(amplitude * std::sin(6.283185307179586 * hz * static_cast<double>(i) / 44100));
    s[i] = static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
  }
  return s;
}

// Remembers the order in which a sound starts and the window is told.
class RecordingForm : public MainForm {
 public:
  using MainForm::MainForm;
  // Shared by PlayWav and the wavReady handler that the fixture connects, so the index in this
  // list gives the order between the two.
  std::vector<std::string> events;

 protected:
  // Stands in for the base playback, which is not called. Just the file name is kept, as the
  // directory is a temporary one.
  bool PlayWav(const fs::path& wav) override {
    events.push_back("play " + wav.filename().string());
    return true;
  }
};

class WaveformWindowTest : public ::testing::Test {
 protected:
  // The kit files and programDir are in place before the form starts up, and the form exists
  // before the window attaches to it. A fatal failure in here makes the test body be skipped.
  void SetUp() override {
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    fs::create_directories(home_.path() / "rock");
    WriteFile(home_.path() / "rock" / "kick.wav", MonoWav(ClippedSine()));
    WriteFile(home_.path() / "rock" / "broken.wav", "RIFF but not really");
    program_.programDir = home_.path();
    form_ = std::make_unique<RecordingForm>(program_);
    form_->StartUp("");
    window_ = std::make_unique<WaveformWindow>(form_.get());
    window_->Attach(*form_);
    connect();
    form_->show();
    form_->activateWindow();
    // The shortcut tests need the main window active, and activation may arrive some time after
    // the request, so wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // The amplitude of 40000 is beyond the 16-bit range, so well over a third of the 8000 samples
  // end up at or near the limits.
  static std::vector<int16_t> ClippedSine() { return Sine(1000, 40000, 8000); }

  void connect() {
    QObject::connect(form_.get(), &MainForm::wavReady, form_.get(), [this](const fs::path& wav) {
      form_->events.push_back("ready " + wav.filename().string());
    });
  }

  void CtrlW(QWidget* target) { QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier); }

  void ClickEntry(const std::string& display) {
    // A WAV without a sound file is listed with a trailing blank.
    QListWidget* list = form_->fileList;
    // The exact match must find one entry; none or several would make the click below meaningless.
    const auto items = list->findItems(QString::fromStdString(display + " "), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << display;
    // Item views receive mouse events on their viewport, and visualItemRect is given in the
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(items[0]).center());
  }

  QString Text(const char* name) {
    auto* label = window_->findChild<QLabel*>(name);
    // A missing label fails the test but does not stop it; the empty string below avoids reading
    // through the null pointer.
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
  }

  // The read-out matches the analysis of the file as it is on disk.
  void ExpectReadoutOf(const fs::path& wav, const char* prefix = "txt") {
    const WavReadResult read = ReadWavFile(wav);
    ASSERT_TRUE(read.ok) << read.error;
    Analyser analyser;
    const ReadoutTexts r = Readout(analyser.Analyse(read.sound).stats);
    // Must stay in the order of kValueNames, since the loop pairs the two by index.
    const std::array<std::string, WaveformWindow::kFigures> expected{
        r.length, r.samples, r.peak, r.rms, r.clipped, r.dc, r.peakFrequency};
    for (size_t i = 0; i < expected.size(); ++i) {
      // The + 3 skips "txt", so with the prefix "prev" the name "txtPeak" becomes "prevPeak", the
      // label of the sound before.
      const std::string name = prefix + std::string(kValueNames[i] + 3);
      EXPECT_EQ(Text(name.c_str()).toStdString(), expected[i]) << name;
    }
  }

  // Members are destroyed in reverse order: the window goes before the form it is attached to, and
  // the temporary directory goes last.
  TempDir home_;
  Program program_;
  std::unique_ptr<RecordingForm> form_;
  std::unique_ptr<WaveformWindow> window_;
};

TEST_F(WaveformWindowTest, CtrlWOpensAndClosesItAndItKeepsItsPlaceAndSize) {
  EXPECT_FALSE(window_->isVisible());
  CtrlW(form_->butPlay);
  ASSERT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->windowTitle(), "Waveform");
  EXPECT_TRUE(window_->toggleAction()->isChecked());
  // It does not take the keyboard from the main window.
  EXPECT_EQ(QApplication::activeWindow(), form_.get());
  const QRect screen = form_->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window_->frameGeometry())) << window_->frameGeometry().x();

  const QRect moved(40, 30, 500, 450);
  window_->setGeometry(moved);
  // Sent to a text field here and to the list below, as the shortcut must work even from a widget
  // that takes key presses itself.
  CtrlW(form_->comment);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->toggleAction()->isChecked());
  CtrlW(form_->fileList);
  ASSERT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->geometry(), moved);

  // Ctrl+W in the window itself, and its close box, close it too.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  CtrlW(window_.get());
  EXPECT_FALSE(window_->isVisible());
  // Ctrl+W is to be handled by the main window again, so it has to be active first.
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  CtrlW(form_->butPlay);
  // Closing goes past the menu action, so the check mark has to follow the window's visibility and
  // not just the shortcut.
  window_->close();
  EXPECT_FALSE(window_->toggleAction()->isChecked());
  // The main window keeps its fixed size.
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
}

TEST_F(WaveformWindowTest, TheWaveMenuEndsWithTheWaveformItemAfterASeparator) {
  const QList<QAction*> items = form_->menus().mnuWave->actions();
  // Guards the index of size() - 3 below.
  ASSERT_GE(items.size(), 3);
  EXPECT_FALSE(items[items.size() - 3]->isSeparator());  // the menu's own last item
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());
  QAction* item = items.back();
  EXPECT_EQ(item->text(), "Waveform");
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
  item->trigger();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(window_->isVisible());

  // Gone from the menu with the window.
  window_.reset();
  // The list in items was taken while the window lived. Two fewer means that both the separator
  // and the item went with it.
  EXPECT_EQ(form_->menus().mnuWave->actions().size(), items.size() - 2);
}

TEST_F(WaveformWindowTest, FollowsARenderAndAPlayedKitEntryWithoutHoldingThemUp) {
  CtrlW(form_->butPlay);
  QTest::mouseClick(form_->butPlay, Qt::LeftButton);
  // The sound starts first; the view is drawn once the events have run.
  ASSERT_EQ(form_->events.size(), 2u);
  EXPECT_EQ(form_->events[0], "play BoomFrg~.tmp");
  EXPECT_EQ(form_->events[1], "ready BoomFrg~.tmp");
  // Still null after the signal: the work is put off to the event loop, so it does not delay the
  // sound.
  EXPECT_EQ(window_->current(), nullptr);
  QCoreApplication::processEvents();
  ASSERT_NE(window_->current(), nullptr);
  EXPECT_EQ(Text("txtSource"), "Working sound");
  ExpectReadoutOf(program_.TempWavPath);
  // With no earlier sound the comparison label is empty, unlike a current figure that can't be
  // given, which reads "-".
  EXPECT_EQ(Text("prevPeak"), "");

  ClickEntry("Kick");
  QCoreApplication::processEvents();
  EXPECT_EQ(Text("txtSource"), "ROCK kick.wav");
  ExpectReadoutOf(home_.path() / "rock" / "kick.wav");
  const std::vector<int16_t> kick = ClippedSine();
  // Samples count as clipped from 32700 on, not just at the limits. The parameter is an int, so
  // std::abs(-32768) is 32768 and fits.
  const auto clipped = std::count_if(kick.begin(), kick.end(), [](int v) { return std::abs(v) >= 32700; });
  // Makes sure the next check compares a large count and can't pass with zero on both sides.
  EXPECT_GT(clipped, 2000);
  EXPECT_EQ(Text("txtClipped").toLong(), clipped);
  EXPECT_EQ(Text("txtPeakFrequency").left(8), "1.00 kHz");
  // The render stays behind it for comparison.
  ExpectReadoutOf(program_.TempWavPath, "prev");
  EXPECT_EQ(window_->previous()->stats.sampleCount,
            ReadWavFile(program_.TempWavPath).sound.samples.size());
}

TEST_F(WaveformWindowTest, PlayingTheSameSoundAgainKeepsTheOneBeforeForComparison) {
  // The window is not opened in this test, so it also shows that sounds are followed while it is
  // hidden.
  QTest::mouseClick(form_->butPlay, Qt::LeftButton);
  QCoreApplication::processEvents();
  const SoundAnalysis* first = window_->current();
  ASSERT_NE(first, nullptr);
  QTest::mouseClick(form_->butPlay, Qt::LeftButton);
  QCoreApplication::processEvents();
  // The pointers are compared, not the contents: replaying an unchanged sound must keep the same
  // analysis object and leave previous() empty.
  EXPECT_EQ(window_->current(), first);
  EXPECT_EQ(window_->previous(), nullptr);

  // A change renders a new sound; the first one goes behind it.
  form_->sliLev[0]->setValue(form_->sliLev[0]->value() - 40);
  QTest::mouseClick(form_->butPlay, Qt::LeftButton);
  QCoreApplication::processEvents();
  // The same object moves from current to previous, so first can still be read below.
  EXPECT_EQ(window_->previous(), first);
  EXPECT_NE(window_->current()->sound.samples, first->sound.samples);
}

TEST_F(WaveformWindowTest, AWavThatCannotBeShownIsSaidPlainly) {
  ClickEntry("Kick");
  QCoreApplication::processEvents();
  const SoundAnalysis* kick = window_->current();
  ASSERT_NE(kick, nullptr);
  ClickEntry("Broken");
  QCoreApplication::processEvents();
  // A failed read clears the current sound, so the old figures can't be taken for those of the
  // broken file.
  EXPECT_EQ(window_->current(), nullptr);
  EXPECT_EQ(Text("txtSource"), "ROCK broken.wav can't be shown: not a WAV file");
  EXPECT_EQ(Text("txtPeak"), "-");
  // The last sound shown stays behind.
  EXPECT_EQ(window_->previous(), kick);
  window_->show();
  // Grabbing paints the window into a pixmap at once, which runs the drawing code without waiting
  // for a paint event.
  EXPECT_FALSE(window_->grab().isNull());  // draws without a current sound
}

TEST_F(WaveformWindowTest, EnterAndTheFunctionKeysPlayFromTheWindowToo) {
  CtrlW(form_->butPlay);
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_.get(), Qt::Key_Return);
  QTest::keyClick(window_.get(), Qt::Key_F2);  // the second entry, kick.wav
  const std::vector<std::string> expected{"play BoomFrg~.tmp", "ready BoomFrg~.tmp",
                                          "play kick.wav", "ready kick.wav"};
  // Comparing the whole list checks the order and also that neither key played anything twice.
  EXPECT_EQ(form_->events, expected);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(WaveformWindowTest, TheReadOutFitsANarrowWindowInTwoRows) {
  CtrlW(form_->butPlay);
  ClickEntry("Kick");
  QCoreApplication::processEvents();
  for (const int width : {430, 780}) {
    window_->resize(width, 500);
    QCoreApplication::processEvents();
    // Shows that the resize was taken as asked and not widened by a minimum size.
    ASSERT_EQ(window_->width(), width);
    std::vector<int> rows;
    for (const char* name : kValueNames) {
      auto* label = window_->findChild<QLabel*>(name);
      // Uses the width the text wants, not the label's actual width, since a label squeezed by the
      // layout would seem to fit while its text is cut off. The mapped y is the label's top edge
      // and identifies its row.
      const QPoint end = label->mapTo(window_.get(), QPoint(label->sizeHint().width(), 0));
      EXPECT_LE(end.x(), width) << name << " at " << width;
      rows.push_back(end.y());
    }
    // Labels with the same top edge collapse into one entry, so the set's size is the number of
    // rows: two at 430 and one at 780.
    const auto distinct = std::set<int>(rows.begin(), rows.end()).size();
    EXPECT_EQ(distinct, width < 600 ? 2u : 1u) << width;
  }
}

TEST_F(WaveformWindowTest, ThePointerReadsOutWhatLiesUnderIt) {
  CtrlW(form_->butPlay);
  ClickEntry("Kick");
  // Apart, so that the pointer finds the plots and not the main window over them.
  form_->move(760, 560);
  window_->setGeometry(0, 0, 640, 540);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QCoreApplication::processEvents();
  auto* waveform = window_->findChild<PlotWidget*>("waveformPlot");
  auto* spectrum = window_->findChild<PlotWidget*>("spectrumPlot");
  auto* spectrogram = window_->findChild<PlotWidget*>("spectrogramPlot");
  ASSERT_TRUE(waveform && spectrum && spectrogram);
  // The plot areas lie inside margins of 44 px left and right, 22 above and 20 below.
  auto areaPoint = [](QWidget* plot, double across, double down) {
    // Fractions run over width - 1, so that 0 and 1 hit the first and last pixel inside the area.
    // In a plot 640 px wide the area has 552 columns, from x = 44 to x = 595.
    const QRect area = plot->rect().adjusted(44, 22, -44, -20);
    return QPoint(area.left() + static_cast<int>(std::lround(across * (area.width() - 1))),
                  area.top() + static_cast<int>(std::lround(down * (area.height() - 1))));
  };

  QTest::mouseMove(waveform, areaPoint(waveform, 0.5, 0.5));  // the pointer enters the window
  QTest::mouseMove(waveform, areaPoint(waveform, 0, 0.5));
  // The left edge is the first sample, and the sine starts at sin(0) = 0, which has no finite
  // level in decibels.
  EXPECT_EQ(waveform->HoverText(), "0.0 ms   0 (-inf dBFS)");
  QTest::mouseMove(waveform, QPoint(5, 5));  // over the axis labels
  EXPECT_EQ(waveform->HoverText(), "");

  // 1 kHz lies at log(1000 / 20) / log(22000 / 20) of the way across.
  QTest::mouseMove(spectrum, areaPoint(spectrum, std::log(50.0) / std::log(1100.0), 0.5));
  // Empty parts are skipped so that runs of blanks between the fields don't shift the indexes:
  // number, unit, level, "dB".
  const QStringList words = spectrum->HoverText().split(' ', Qt::SkipEmptyParts);
  ASSERT_GE(words.size(), 4) << spectrum->HoverText().toStdString();
  const double hz = words[0].toDouble() * (words[1] == "kHz" ? 1000 : 1);
  // The pointer stands on whole pixels. On an area of 552 columns one pixel is a step of about 1.3
  // %, or 13 Hz at 1 kHz, and the shown figure is rounded as well.
  EXPECT_NEAR(hz, 1000, 20);
  EXPECT_EQ(words[3], "dB");
  EXPECT_GT(words[2].toDouble(), -20);  // the sine's own peak

  QTest::mouseMove(spectrogram, areaPoint(spectrogram, 0.1, 0.5));
  EXPECT_TRUE(spectrogram->HoverText().contains(" ms   ")) << spectrogram->HoverText().toStdString();
  EXPECT_TRUE(spectrogram->HoverText().endsWith(" dB"));
  EXPECT_FALSE(window_->grab().isNull());  // draws its cursors
}

}  // namespace
}  // namespace boomforge
