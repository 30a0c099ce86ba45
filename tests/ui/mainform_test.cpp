// SPDX-License-Identifier: MIT
#include "ui/mainform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "tests/ui/qt_app.h"
#include "ui/display_texts.h"
#include "ui/envelope_editor.h"
#include "ui/layout_table.h"
#include "ui/pictures.h"
#include "ui/shape_widget.h"
#include "ui/widget_factory.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;


// A sound whose every read-out differs from the start-up one.
constexpr const char* kLoudSound =
    "[General]\nVersion=Boomforge v1.0\nComment=test sound\nFilter=1\n"
    "[Tone]\nOn=1\nLevel=1\nDroop=70\n"
    "[Noise]\nOn=0\nLevel=181\nSlope=-90\n"
    "[Overtones]\nOn=1\nLevel=128\nMethod=1\n"
    "[NoiseBand]\nOn=0\nLevel=64\n"
    "[NoiseBand2]\nOn=0\nLevel=2\n"
    "[Distortion]\nOn=1\nClipping=12\n";

// Records the entries chosen instead of playing them.
class RecordingForm : public MainForm {
 public:
  using MainForm::MainForm;
  // Rows in the order they were chosen, repeats included, so a test can tell a second choice of
  // the same row from none.
  std::vector<int> chosen;

 protected:
  void EntryChosen(int row) override { chosen.push_back(row); }
};

// Gives each test its own folder and Program. The window is opened by the test itself through
// Open, which leaves room to add files or change the environment first.
class MainFormTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the colour count is written again before each
  // test; otherwise the 256 set by the few-colours test would carry over into later ones.
  void SetUp() override {
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    fs::create_directories(home_.path() / "rock");
    WriteFile(home_.path() / "rock" / "kick.bf", kLoudSound);
    WriteFile(home_.path() / "rock" / "snare.bf", kLoudSound);
    program_.programDir = home_.path();
  }

  // The error hook is installed between construction and StartUp, so that errors raised while the
  // command line is handled land in errors_ too. A non-empty commandLine is the path of a sound to
  // load.
  RecordingForm& Open(const std::string& commandLine = "") {
    form_ = std::make_unique<RecordingForm>(program_);
    form_->reportError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
    form_->StartUp(commandLine);
    return *form_;
  }

  // An unknown name and a widget of another class both end as null, because qobject_cast passes
  // null through. The failure is reported with EXPECT, as gtest's ASSERT macros cannot be used in
  // a function that returns a value.
  template <typename T>
  T* Get(std::string_view name) {
    auto* widget = qobject_cast<T*>(form_->Control(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Delivers a bare key press straight to the target, whether or not it has the focus or the
  // window is shown. sendEvent returns after the event is handled, so results can be checked on
  // the next line. No release follows.
  void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
  }

  // Sends press and release by hand so that the right button can be tested like the left. The
  // buttons argument is the state after the event: the button is held during the press, and none
  // is held at the release.
  void Click(QWidget* target, Qt::MouseButton button) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }

  TempDir home_;
  Program program_;
  // Declared after home_ and program_, so the window is destroyed before the Program it works on
  // and before the folder is removed.
  std::unique_ptr<RecordingForm> form_;
  // Filled by the reportError hook that Open installs; an empty vector means that no error was
  // reported.
  std::vector<std::string> errors_;
};

TEST_F(MainFormTest, WindowHasItsCaptionFixedClientSizeAndNoMaximiseButton) {
  MainForm& form = Open();
  EXPECT_EQ(form.windowTitle().toStdString(), "Boomforge - Additive Thumpwright v1.2");
  EXPECT_EQ(form.size(), QSize(498, 440));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  // With equal minimum and maximum sizes Qt clamps the request, so 600 x 500 leaves the window at
  // 498 x 440.
  form.resize(600, 500);
  EXPECT_EQ(form.size(), QSize(498, 440));
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_TRUE(errors_.empty());
}

// A string_view need not end in a zero byte, so the length is passed along. Decoding as UTF-8
// keeps characters outside ASCII intact.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Walks the layout table, so a control added there is covered without a change here. Place and
// object name are checked for each entry, the rest according to its kind.
TEST_F(MainFormTest, EveryControlHasItsPlaceCaptionAndStartValueFromTheTables) {
  Open();
  for (const layout::Control& c : layout::MainControls()) {
    SCOPED_TRACE(std::string(c.name));
    QWidget* widget = form_->Control(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), PixelRect(c));
    EXPECT_EQ(widget->objectName(), Text(c.name));
    // May be null for a control without a parameter. The scroll bar and check box cases assert it
    // before use, while the others do not touch it.
    const ParameterInfo* info = FindControl(c.name);
    switch (c.kind) {
      case layout::Kind::ScrollBar: {
        auto* bar = qobject_cast<QScrollBar*>(widget);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->minimum(), info->minimum);
        EXPECT_EQ(bar->maximum(), info->maximum);
        EXPECT_EQ(bar->pageStep(), info->largeStep);
        EXPECT_EQ(bar->singleStep(), info->smallStep);
        // The start value is kept as text in the table, so the bar's number is turned into text
        // for the comparison: a bar at 128 must match "128".
        EXPECT_EQ(Text(std::to_string(bar->value())), Text(info->startup));
        break;
      }
      case layout::Kind::TextBox: {
        auto* box = qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), Text(c.caption));
        EXPECT_EQ(box->hasFrame(), c.frame);
        EXPECT_EQ(box->font().bold(), c.font == layout::FontStyle::Bold);
        EXPECT_EQ(box->palette().color(QPalette::Base), ColourFromBgr(c.back));
        break;
      }
      case layout::Kind::CheckBox: {
        auto* box = qobject_cast<QCheckBox*>(widget);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(box->text(), CaptionText(c));
        // A check box counts as ticked at start for the text "1" and as clear for any other.
        EXPECT_EQ(box->isChecked(), info->startup == "1");
        EXPECT_EQ(box->palette().color(QPalette::Window), ColourFromBgr(c.back));
        EXPECT_TRUE(box->font().bold());
        break;
      }
      case layout::Kind::Label:
        ASSERT_NE(qobject_cast<QLabel*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(widget)->text(), CaptionText(c));
        break;
      case layout::Kind::Button:
        ASSERT_NE(qobject_cast<QPushButton*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<QPushButton*>(widget)->text(), CaptionText(c));
        break;
      // Kinds without a case here get just the checks of place and name made above the switch; the
      // items of the drop-down lists have a test of their own.
      default: break;
    }
  }
  // What the tables say of fonts and alignment reaches the widgets.
  const QFont section = Get<QCheckBox>("chkOn(0)")->font();
  // Section boxes use a larger font than other check boxes such as chkHPF: 9.75 against 8.25
  // points.
  EXPECT_DOUBLE_EQ(section.pointSizeF(), 9.75);
  EXPECT_TRUE(section.underline());
  EXPECT_DOUBLE_EQ(Get<QCheckBox>("chkHPF")->font().pointSizeF(), 8.25);
  EXPECT_TRUE(Get<QLabel>("Label6(1)")->font().italic());
  EXPECT_TRUE(Get<QLabel>("Label12(0)")->alignment().testFlag(Qt::AlignRight));
  EXPECT_TRUE(Get<QLabel>("Label2")->alignment().testFlag(Qt::AlignHCenter));
}

TEST_F(MainFormTest, ListsHoldTheirItemsWithTheFirstChosen) {
  Open();
  // The blanks in front of items such as " 8 bit" belong to the text and are compared too, so
  // dropping one fails the test.
  const std::vector<std::pair<const char*, QStringList>> cases{
      {"comOW1", {"Sine", "Sine²", "Tri", "Saw", "Square"}},
      {"comOW2", {"Sine", "Sine²", "Tri", "Saw", "Square"}},
      {"comOMethod", {"Add (A + B)", "Freq Mod (B > A)", "Ring Mod (A x B)"}},
      {"comDB", {"[none]", "14 bit", "12 bit", "10 bit", " 8 bit", " 6 bit", " 4 bit", " 2 bit"}},
      {"comDF", {"[none]", "11 kHz", " 7 kHz", " 5 kHz", " 4 kHz", " 3 kHz", " 2 kHz", " 1 kHz"}},
  };
  for (const auto& [name, items] : cases) {
    SCOPED_TRACE(name);
    auto* list = Get<QComboBox>(name);
    ASSERT_NE(list, nullptr);
    QStringList actual;
    for (int i = 0; i < list->count(); ++i) actual << list->itemText(i);
    EXPECT_EQ(actual, items);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(list->isEditable());
  }
}

TEST_F(MainFormTest, PlayIsTheDefaultButtonAndWarningStartsHiddenPastTheBottom) {
  Open();
  EXPECT_TRUE(Get<QPushButton>("butPlay")->isDefault());
  // warning runs 30 twips past the client area's bottom and starts hidden.
  auto* warning = Get<QLabel>("warning");
  // QRect's bottom is top + height - 1, here 412 + 30 - 1 = 441, while the last row of the 440
  // pixel high window is 439. The picture thus sticks out by two pixels, which is 30 twips at 15
  // to the pixel.
  EXPECT_EQ(warning->geometry(), QRect(350, 412, 30, 30));
  EXPECT_GT(warning->geometry().bottom(), form_->height() - 1);
  // isHidden tells whether the widget itself was hidden. isVisible would be false for every child
  // here, because these tests do not show the window.
  EXPECT_TRUE(warning->isHidden());
  EXPECT_EQ(warning->pixmap().size(), QSize(30, 30));
}

TEST_F(MainFormTest, PanelsAndLinesLieBehindTheControlsWithTheirColours) {
  Open();
  // Panels and lines are both ShapeWidgets. Panels are compared with their own border colour as
  // well, lines by place and fill alone.
  for (const layout::Panel& p : layout::MainPanels()) {
    SCOPED_TRACE(std::string(p.name));
    auto* panel = Get<ShapeWidget>(p.name);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), PixelRect(p.left, p.top, p.width, p.height));
    EXPECT_EQ(panel->Fill(), ColourFromBgr(p.colour));
    EXPECT_EQ(panel->Border(), ColourFromBgr(p.border));
  }
  for (const layout::Line& l : layout::MainLines()) {
    SCOPED_TRACE(std::string(l.name));
    auto* line = Get<ShapeWidget>(l.name);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->geometry(), PixelRect(l));
    EXPECT_EQ(line->Fill(), ColourFromBgr(l.colour));
  }
  // The double rule runs past both edges and is clipped by the window.
  auto* rule = Get<ShapeWidget>("Line1(0)");
  EXPECT_LT(rule->geometry().left(), 0);
  EXPECT_GT(rule->geometry().right(), form_->width());
  EXPECT_EQ(rule->Fill(), QColor(224, 224, 224));
  EXPECT_EQ(Get<ShapeWidget>("Line4")->geometry(), QRect(303, 6, 1, 109));
  // Stacking: the panels first among the window's children.
  const QObjectList children = form_->children();
  const auto indexOf = [&](const char* name) { return children.indexOf(form_->Control(name)); };
  EXPECT_LT(indexOf("Shape1(5)"), indexOf("Line2"));
  EXPECT_LT(indexOf("Line2"), indexOf("chkOn(0)"));
  EXPECT_LT(indexOf("nothing"), indexOf("butPlay"));  // under the Play button
}

TEST_F(MainFormTest, TabRunsFromPlayThroughTheUnseenButtonAndSkipsLoadAndSave) {
  Open();
  std::vector<std::string> order;
  // The focus chain is a ring that also holds widgets Tab passes over, so the walk starts at Play,
  // keeps those with the TabFocus bit and ends when it is back at Play. The limit of 100 names
  // ends the loop if the ring does not lead back.
  QWidget* widget = form_->butPlay;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget->objectName().toStdString());
    widget = widget->nextInFocusChain();
  } while (widget != form_->butPlay && order.size() < 100);
  const std::vector<std::string> expected{
      "butPlay",    "nothing",    "butExit",   "kitList",   "fileList",   "chkOn(0)",
      "sliLev(0)",  "txtTF1",     "txtTF2",    "sliTDroop", "txtTPhase",  "chkOn(2)",
      "sliLev(2)",  "comOW1",     "txtOF1",    "chkOTrack1", "comOW2",    "txtOF2",
      "chkOTrack2", "comOMethod", "chkOFilter", "sliOParam", "chkOn(1)",  "sliLev(1)",
      "sliNSlope",  "chkOn(3)",   "sliLev(3)", "txtNF",     "sliNdF",     "chkOn(4)",
      "sliLev(4)",  "txtNF2",     "sliNdF2",   "chkOn(5)",  "sliDist",    "comDB",
      "comDF",      "MasterTune", "MasterLength", "MasterFilter", "butHelp", "comment",
      "chkHPF"};
  // The envelope editor's widgets may take part; the window's controls keep this order.
  std::vector<std::string> ours;
  // Drops names that are not expected but keeps the order of the rest, so extra stops between two
  // controls do no harm while a swapped or absent control still fails.
  for (const std::string& name : order)
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) ours.push_back(name);
  EXPECT_EQ(ours, expected);
  EXPECT_FALSE(form_->butLoad->focusPolicy() & Qt::TabFocus);
  EXPECT_FALSE(form_->butSave->focusPolicy() & Qt::TabFocus);
}

TEST_F(MainFormTest, EveryCaptionFitsItsBox) {
  Open();
  for (const layout::Control& c : layout::MainControls()) {
    // nothing lies wholly under butPlay and is never seen.
    if (c.caption.empty() || c.kind == layout::Kind::TextBox || c.name == "nothing") continue;
    QWidget* widget = form_->Control(c.name);
    SCOPED_TRACE(std::string(c.name));
    EXPECT_LE(CaptionWidth(widget->font(), {CaptionText(c)}), CaptionRoom(widget));
  }
  // Read-outs change while the program runs, so the caption in the table says little about the
  // room they need. These are texts they can be asked to show, measured in the widget's own font.
  const std::vector<std::pair<const char*, QStringList>> readouts{
      {"txtLev(0)", {"-90.3 dB", "-88.8 dB"}}, {"txtLev(3)", {"-90.3 dB"}},
      {"Label1", {"Linear", "Slow", "Exp", "Fast"}},
      {"Label4", {"Pink", "Blush", "White", "Azure", "Cyan"}},
      {"txtOParam", {"Balance", "Drive"}}, {"txtDist", {"-60 dB"}},
  };
  for (const auto& [name, texts] : readouts) {
    SCOPED_TRACE(name);
    QWidget* widget = form_->Control(name);
    EXPECT_LE(CaptionWidth(widget->font(), texts), CaptionRoom(widget));
  }
  for (const char* name : {"comOW1", "comOW2", "comOMethod", "comDB", "comDF"}) {
    SCOPED_TRACE(name);
    auto* list = Get<QComboBox>(name);
    QStringList items;
    // Every item is measured and not just the chosen one, since any of them may be shown in the
    // closed list.
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    EXPECT_LE(CaptionWidth(list->font(), items), CaptionRoom(list));
  }
}

// Rows of the widget's picture in column x that are nearly black.
int DarkRowsInColumn(QWidget* widget, int x) {
  // grab paints the widget into a picture even when its window is not shown, so the drawing itself
  // can be tested without a visible screen.
  const QImage image = widget->grab().toImage();
  int rows = 0;
  for (int y = 0; y < image.height(); ++y)
    if (QColor(image.pixel(x, y)).lightness() < 60) ++rows;
  return rows;
}

// The darkest pixel of the widget's caption, right of a check box's indicator.
int DarkestLightness(QWidget* widget, int fromX = 0) {
  // The picture is cut at fromX, so its column 0 is the widget's column fromX. That keeps a dark
  // indicator at the left from being taken for text.
  const QImage image =
      widget->grab(QRect(fromX, 0, widget->width() - fromX, widget->height())).toImage();
  // Starts at the lightest possible value, so a picture without pixels returns 255 and cannot pass
  // for dark text.
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
  return darkest;
}

// Looks at the drawn pixels, not at the font: each of the section boxes must show exactly two dark
// rows in the same column, whatever its caption says.
TEST_F(MainFormTest, SectionCaptionsAreAllDrawnAlikeWithATwoPixelUnderline) {
  Open();
  for (QCheckBox* box : form_->chkOn) {
    SCOPED_TRACE(box->objectName().toStdString());
    // A column in the trailing blanks: only the underline is dark there.
    EXPECT_EQ(DarkRowsInColumn(box, 120), 2);
  }
}

TEST_F(MainFormTest, GreyedControlsStayLegibleOnTheirPanels) {
  Open();
  // Tone and noise are the two sources on at start. Clearing the tone greys the tracking boxes,
  // and clearing the noise as well leaves no source, which greys Play. The two asserts below make
  // sure the pictures really show disabled controls.
  form_->chkOn[0]->setChecked(false);
  form_->chkOn[1]->setChecked(false);
  ASSERT_FALSE(form_->chkOTrack1->isEnabled());
  ASSERT_FALSE(form_->butPlay->isEnabled());
  // Lightness is the mean of the largest and smallest colour part: (192 + 176) / 2 = 184. The text
  // must therefore be darker than 184 - 50 = 134, which the grey 128 checked below is.
  const int panel = ColourFromBgr(0xC0C0B0).lightness();
  // Etched dark grey text, not a grey close to the panel's.
  EXPECT_LT(DarkestLightness(form_->chkOTrack1, 18), panel - 50);
  EXPECT_EQ(form_->chkOTrack1->palette().color(QPalette::Disabled, QPalette::WindowText),
            QColor(128, 128, 128));
  EXPECT_LT(DarkestLightness(form_->butPlay, 10), 150);
}

TEST_F(MainFormTest, DropDownListsShareOneFontAndShowTheirLongestItemWhole) {
  Open();
  const QFont font = Get<QComboBox>("comDB")->font();
  for (const char* name : {"comOW1", "comOW2", "comOMethod", "comDF", "kitList"}) {
    SCOPED_TRACE(name);
    auto* list = Get<QComboBox>(name);
    EXPECT_EQ(list->font(), font);
    // Choosing the last item makes it the current text that is measured next; for comOMethod that
    // is "Ring Mod (A x B)".
    list->setCurrentIndex(list->count() - 1);
    EXPECT_LE(list->fontMetrics().horizontalAdvance(list->currentText()), CaptionRoom(list));
  }
}

TEST_F(MainFormTest, ReadOutsFollowTheirSlidersAtTheThresholds) {
  Open();
  struct Case {
    QScrollBar* bar;
    int value;
    QLabel* label;
    const char* text;
  };
  // Most pairs sit on both sides of a switch: -81 is still Pink and -80 already Blush, 65 is Exp
  // and 66 Fast. The level texts fit the square of the slider over 32767: 1 gives -90.3 dB, and
  // 128 gives 16384, about half, so -6.0 dB.
  const Case cases[] = {
      {form_->sliNSlope, -81, form_->Label4, "Pink"},   {form_->sliNSlope, -80, form_->Label4, "Blush"},
      {form_->sliNSlope, 19, form_->Label4, "White"},   {form_->sliNSlope, 20, form_->Label4, "Azure"},
      {form_->sliNSlope, 80, form_->Label4, "Cyan"},    {form_->sliTDroop, 1, form_->Label1, "Linear"},
      {form_->sliTDroop, 2, form_->Label1, "Slow"},     {form_->sliTDroop, 65, form_->Label1, "Exp"},
      {form_->sliTDroop, 66, form_->Label1, "Fast"},    {form_->sliLev[3], 1, form_->txtLev[3], "-90.3 dB"},
      {form_->sliLev[3], 128, form_->txtLev[3], "-6.0 dB"},
      {form_->sliLev[3], 181, form_->txtLev[3], "0.0 dB"},  // 32761 of 32767: -0.0016 dB
      {form_->sliDist, 12, form_->txtDist, "-12 dB"},   {form_->sliDist, 60, form_->txtDist, "-60 dB"},
      {form_->sliDist, 0, form_->txtDist, "0 dB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Moves the bar from code; its change signal has to update the label before setValue returns,
    // as the text is read at once.
    c.bar->setValue(c.value);
    EXPECT_EQ(c.label->text().toStdString(), c.text);
  }
  // The last value set on each bar has to be in the sound as well. That holds for level 3 even
  // though its section is off.
  EXPECT_EQ(program_.sound.sliNSlope, 80);
  EXPECT_EQ(program_.sound.sliLev[3], 181);
}

TEST_F(MainFormTest, OvertoneMethodNamesTheParameterSlider) {
  Open();
  auto* method = Get<QComboBox>("comOMethod");
  method->setCurrentIndex(2);
  EXPECT_EQ(form_->txtOParam->text().toStdString(), "Drive");
  EXPECT_EQ(program_.sound.comOMethod, 2);
  // Going back to 0 shows that the name follows each change of method and is not just set once.
  method->setCurrentIndex(0);
  EXPECT_EQ(form_->txtOParam->text().toStdString(), "Balance");
}

TEST_F(MainFormTest, ChangeInASwitchedOffSectionLeavesTheRenderCurrent) {
  Open();
  // The warning is shown and the flag set by hand, so that both a wrongly cleared flag and a
  // wrongly hidden warning would be noticed after the next change.
  form_->warning->show();
  program_.engine.WavUpToDate = true;
  form_->sliLev[3]->setValue(64);  // noise band 1 is off
  EXPECT_EQ(form_->txtLev[3]->text().toStdString(), LevelReadout(64));
  EXPECT_TRUE(program_.engine.WavUpToDate);
  // Nothing became out of date, so the warning has to stay. In a section that is on, the same kind
  // of change clears the flag and hides the warning together.
  EXPECT_FALSE(form_->warning->isHidden());

  form_->sliLev[1]->setValue(64);  // noise is on
  EXPECT_FALSE(program_.engine.WavUpToDate);
  EXPECT_TRUE(form_->warning->isHidden());

  // Set again before each further step, because the change before it may have cleared the flag.
  program_.engine.WavUpToDate = true;
  Get<QLineEdit>("MasterTune")->setText("1.00");  // the whole sound
  EXPECT_FALSE(program_.engine.WavUpToDate);
  EXPECT_EQ(program_.sound.MasterTune, "1.00");

  program_.engine.WavUpToDate = true;
  form_->comment->setText("a note");  // comments mark nothing
  EXPECT_TRUE(program_.engine.WavUpToDate);
  EXPECT_EQ(program_.sound.comment, "a note");
}

TEST_F(MainFormTest, PlayNeedsASourceAndDistortionIsNone) {
  Open();
  EXPECT_TRUE(form_->butPlay->isEnabled());
  // Distortion goes on first, so that once tone and noise are off it is the one section left. Play
  // must then be disabled, and switching on noise band 2 enables it again.
  form_->chkOn[5]->setChecked(true);
  form_->chkOn[0]->setChecked(false);
  EXPECT_TRUE(form_->butPlay->isEnabled());
  form_->chkOn[1]->setChecked(false);
  EXPECT_FALSE(form_->butPlay->isEnabled());
  form_->chkOn[4]->setChecked(true);
  EXPECT_TRUE(form_->butPlay->isEnabled());
  // The box's state is stored in the sound as the number 1, not as a bool.
  EXPECT_EQ(program_.sound.chkOn[4], 1);
}

// The overtone section is off here from start to end, so the tracking boxes depend on the tone box
// alone and not on their own section.
TEST_F(MainFormTest, TrackingBoxesFollowTheToneBox) {
  Open();
  EXPECT_TRUE(form_->chkOTrack1->isEnabled());
  form_->chkOn[0]->setChecked(false);
  EXPECT_FALSE(form_->chkOTrack1->isEnabled());
  EXPECT_FALSE(form_->chkOTrack2->isEnabled());
  form_->chkOn[0]->setChecked(true);
  EXPECT_TRUE(form_->chkOTrack1->isEnabled());
  EXPECT_TRUE(form_->chkOTrack2->isEnabled());
}

TEST_F(MainFormTest, MasterFilterDisablesTheOvertoneFilterAndShowsTheFilterEnvelope) {
  Open();
  form_->MasterFilter->setChecked(true);
  EXPECT_FALSE(form_->chkOFilter->isEnabled());
  // Ticking the box selects envelope 7. Clearing it gives the overtone filter back but leaves the
  // selection where it was.
  EXPECT_EQ(program_.CurrentEnvelope, 7);
  form_->MasterFilter->setChecked(false);
  EXPECT_TRUE(form_->chkOFilter->isEnabled());
  EXPECT_EQ(program_.CurrentEnvelope, 7);
}

// The clicks build on one another: where a step must select nothing, the check is that the 3 from
// the overtone click is still there. Envelope numbers differ from box indexes: box 3 selects
// envelope 5 and box 2 selects envelope 3.
TEST_F(MainFormTest, SectionBoxReleaseSelectsItsEnvelope) {
  Open();
  // A right click shows the noise band's envelope without switching it on.
  Click(form_->chkOn[3], Qt::RightButton);
  EXPECT_EQ(program_.CurrentEnvelope, 5);
  EXPECT_FALSE(form_->chkOn[3]->isChecked());
  // A left click that switches the overtones on shows overtone A.
  Click(form_->chkOn[2], Qt::LeftButton);
  EXPECT_TRUE(form_->chkOn[2]->isChecked());
  EXPECT_EQ(program_.CurrentEnvelope, 3);
  // Switching the tone off selects nothing; distortion never selects.
  Click(form_->chkOn[0], Qt::LeftButton);
  EXPECT_FALSE(form_->chkOn[0]->isChecked());
  EXPECT_EQ(program_.CurrentEnvelope, 3);
  Click(form_->chkOn[5], Qt::RightButton);
  EXPECT_EQ(program_.CurrentEnvelope, 3);
}

TEST_F(MainFormTest, FunctionKeysChooseEntriesBeforeAnyControlSeesThem) {
  Open();
  ASSERT_EQ(form_->fileList->count(), 2);
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int selected;  // -1: no selection
  };
  const Case cases[] = {
      {Qt::Key_F1, Qt::NoModifier, 0},
      {Qt::Key_F2, Qt::NoModifier, 1},
      {Qt::Key_F3, Qt::NoModifier, -1},
      {Qt::Key_F1, Qt::ShiftModifier, -1},  // entry 12
  };
  // Forgets rows that were reported while the window started, so the comparison below covers the
  // four keys alone.
  form_->chosen.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The key goes to a text box and not to the list, which shows that it is caught wherever the
    // focus is.
    SendKey(Get<QLineEdit>("txtTF1"), c.key, c.modifiers);
    EXPECT_EQ(form_->fileList->currentRow(), c.selected);
    EXPECT_EQ(form_->fileList->selectedItems().size(), c.selected < 0 ? 0 : 1);
  }
  // F3 and Shift+F1 point past the two entries. They clear the selection but report no row, so the
  // record holds just 0 and 1.
  EXPECT_EQ(form_->chosen, (std::vector<int>{0, 1}));
  // The same key again plays again.
  SendKey(form_->fileList, Qt::Key_F2);
  SendKey(form_->fileList, Qt::Key_F2);
  EXPECT_EQ(form_->chosen, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(Get<QLineEdit>("txtTF1")->text().toStdString(), "200");
}

TEST_F(MainFormTest, KitListShowsKitsAndTheFirstKitsSounds) {
  // Created before Open, because the kits are listed during start-up. Its lack of sound files is
  // used further down: choosing it must empty the sound list instead of leaving the first kit's
  // entries.
  fs::create_directories(home_.path() / "Zeta");
  Open();
  auto* kits = Get<QComboBox>("kitList");
  ASSERT_EQ(kits->count(), 2);
  // Kits are shown in capitals and sounds with a capital first letter and no extension, whatever
  // the case on disk.
  EXPECT_EQ(kits->itemText(0).toStdString(), "ROCK");
  EXPECT_EQ(kits->itemText(1).toStdString(), "ZETA");
  EXPECT_EQ(kits->currentIndex(), 0);
  EXPECT_TRUE(program_.KitsListed);
  ASSERT_EQ(form_->fileList->count(), 2);
  EXPECT_EQ(form_->fileList->item(0)->text().toStdString(), "Kick");
  EXPECT_EQ(form_->fileList->item(1)->text().toStdString(), "Snare");
  kits->setCurrentIndex(1);
  EXPECT_EQ(form_->fileList->count(), 0);
  EXPECT_FALSE(program_.TempWavPath.empty());
}

TEST_F(MainFormTest, CommandLineSoundSetsEveryReadOutAndTheCaption) {
  const fs::path file = home_.path() / "rock" / "kick.bf";
  // The expected texts follow from kLoudSound: level 1 gives -90.3 dB, droop 70 is above 65 and so
  // Fast, slope -90 is below -80 and so Pink, clipping 12 gives -12 dB and method 1 Drive.
  Open(file.string());
  EXPECT_EQ(form_->windowTitle().toStdString(), "ROCK Kick - Thumpwright");
  EXPECT_EQ(form_->txtLev[0]->text().toStdString(), "-90.3 dB");
  EXPECT_EQ(form_->txtLev[1]->text().toStdString(), LevelReadout(181));
  EXPECT_EQ(form_->txtLev[3]->text().toStdString(), LevelReadout(64));
  EXPECT_EQ(form_->txtLev[4]->text().toStdString(), LevelReadout(2));
  EXPECT_EQ(form_->Label1->text().toStdString(), "Fast");
  EXPECT_EQ(form_->Label4->text().toStdString(), "Pink");
  EXPECT_EQ(form_->txtDist->text().toStdString(), "-12 dB");
  EXPECT_EQ(form_->txtOParam->text().toStdString(), "Drive");
  EXPECT_EQ(form_->comment->text().toStdString(), "test sound");
  EXPECT_FALSE(form_->chkOn[1]->isChecked());
  EXPECT_TRUE(form_->chkOn[5]->isChecked());
  EXPECT_FALSE(form_->chkOFilter->isEnabled());  // master filter on
  EXPECT_TRUE(form_->warning->isHidden());
}

TEST_F(MainFormTest, CommandLineThatIsNoSoundShowsWarningAndTheApplicationTitle) {
  const fs::path file = home_.path() / "not a sound.txt";
  // The first lines look like a sound, but the version names another program, and that alone must
  // keep the file from loading.
  WriteFile(file, "[General]\nVersion=Other 2.0\n");
  Open(file.string());
  EXPECT_EQ(form_->windowTitle().toStdString(), "Thumpwright");
  EXPECT_FALSE(form_->warning->isHidden());
  // The droop read-out still has its start text, and the error hook was not called: the warning
  // picture and the title are the whole reaction.
  EXPECT_EQ(form_->Label1->text().toStdString(), "Linear");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(MainFormTest, ShowSoundRefreshesTextsEvenWhenValuesAreUnchanged) {
  Open();
  // The texts are spoilt while the sliders keep their values. Setting a scroll bar to the value it
  // already has sends no change signal, so ShowSound has to write the read-outs itself.
  form_->txtLev[0]->setText("stale");
  form_->Label4->setText("stale");
  form_->ShowSound();
  EXPECT_EQ(form_->txtLev[0]->text().toStdString(), "-6.0 dB");
  EXPECT_EQ(form_->Label4->text().toStdString(), "White");
}

TEST_F(MainFormTest, RenderedTextsReachTheirBoxesWithoutMarkingTheSound) {
  Open();
  // Changes the sound behind the window's back, as a render that rewrites a text does. Showing it
  // must not count as an edit, or a finished render would be out of date at once.
  program_.sound.txtTF1 = "440";
  program_.engine.WavUpToDate = true;
  form_->ShowRewrittenTexts();
  EXPECT_EQ(Get<QLineEdit>("txtTF1")->text().toStdString(), "440");
  EXPECT_TRUE(program_.engine.WavUpToDate);
}

TEST_F(MainFormTest, EnterInATextBoxPressesPlayWhichRendersOnlyAfterAChange) {
  Open();
  const QString caption = form_->windowTitle();
  SendKey(Get<QLineEdit>("txtTF1"), Qt::Key_Return);
  // Enter in the box reaches Play, which renders and sets the flag. The file must be longer than a
  // bare 44-byte WAV header, and neither the caption nor the typed text may change.
  EXPECT_TRUE(program_.engine.WavUpToDate);
  EXPECT_GT(fs::file_size(program_.TempWavPath), 44u);
  EXPECT_EQ(form_->windowTitle(), caption);
  EXPECT_TRUE(form_->butPlay->isEnabled());
  EXPECT_EQ(Get<QLineEdit>("txtTF1")->text().toStdString(), "200");
  // Without a change the next press only replays the file.
  fs::resize_file(program_.TempWavPath, 0);
  form_->butPlay->click();
  EXPECT_EQ(fs::file_size(program_.TempWavPath), 0u);
}

TEST_F(MainFormTest, WithoutAnAudioDevicePlaySaysOnceWhatFailed) {
  // SDL reads this variable when it opens its audio part, so it must be set before the first
  // press. A name it does not know makes that fail.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Open();
  ::testing::internal::CaptureStderr();
  form_->butPlay->click();
  // The second press fails in the same way, yet the captured text may hold just one line break:
  // the reason is printed once.
  form_->butPlay->click();
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Put back at once, since the variable holds for the whole process and later tests would
  // otherwise fail to open a device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(form_->warning->isHidden());
  EXPECT_TRUE(form_->warning->toolTip().startsWith("no audio device: "))
      << form_->warning->toolTip().toStdString();
  // rfind with position 0 can match at the very start alone, so this tests for a prefix.
  EXPECT_EQ(said.rfind("boomforge: no audio device: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // A warning for another reason carries no stale explanation.
  form_->sliLev[0]->setValue(20);
  // The slider change forces a new render, and the folder in this path does not exist, so the
  // render cannot write its file. The warning then has a different cause, and the audio text must
  // be gone from its tooltip.
  program_.TempWavPath = (home_.path() / "no such dir" / "BoomFrg~.tmp").string();
  form_->showMessage = [](const QString&) {};
  form_->butPlay->click();
  EXPECT_FALSE(form_->warning->isHidden());
  EXPECT_TRUE(form_->warning->toolTip().isEmpty());
}

TEST_F(MainFormTest, ACommentCutByItsBoxShowsWholeAsATooltip) {
  Open();
  form_->comment->setText("short");
  EXPECT_TRUE(form_->comment->toolTip().isEmpty());
  const QString longText =
      QString("a <long> comment that runs far past the end of its box ").repeated(3);
  form_->comment->setText(longText);
  // The tooltip holds the text with its HTML characters escaped; unescaped, the "<long>" in it
  // could be read as a tag and vanish.
  EXPECT_TRUE(form_->comment->toolTip().contains(longText.toHtmlEscaped()));
  // A loaded comment too, also when it is set without a change signal.
  const fs::path file = home_.path() / "rock" / "long.bf";
  std::string text = kLoudSound;
  // Swaps the ten characters of "test sound" for 200 letters, enough to run past the box.
  text.replace(text.find("test sound"), 10, std::string(200, 'w'));
  WriteFile(file, text);
  form_->LoadSound(file.string());
  EXPECT_TRUE(form_->comment->toolTip().contains(QString(200, 'w')));
  // Loading a short comment must also take away the tooltip of the long one before it.
  form_->LoadSound((home_.path() / "rock" / "kick.bf").string());
  EXPECT_TRUE(form_->comment->toolTip().isEmpty());
}

TEST_F(MainFormTest, CommentSelectsItsWholeTextOnFocus) {
  Open();
  form_->comment->setText("kick drum");
  // Placing the cursor removes any selection, so the one found at the end can come from the focus
  // event alone. That event is sent by hand, as the window is not active.
  form_->comment->setCursorPosition(4);
  QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(form_->comment, &focus);
  EXPECT_EQ(form_->comment->selectedText().toStdString(), "kick drum");
}

TEST_F(MainFormTest, FewColoursPaintPanelsAndSectionBoxesGrey) {
  // Overrides the value from SetUp and has to come before Open, which builds the window and its
  // colours.
  setenv("BOOMFORGE_COLOURS", "256", 1);
  Open();
  const QColor grey(192, 192, 192);
  // All these grounds must be the window's own grey, in place of the colours that the layout table
  // gives them.
  for (ShapeWidget* panel : form_->Shape1) EXPECT_EQ(panel->Fill(), grey);
  for (QCheckBox* box : form_->chkOn) EXPECT_EQ(box->palette().color(QPalette::Window), grey);
  for (const char* name : {"chkOTrack1", "chkOTrack2", "chkOFilter", "MasterFilter"})
    EXPECT_EQ(Get<QCheckBox>(name)->palette().color(QPalette::Window), grey) << name;
}

// Needs no window, hence TEST without the fixture: it reads single pixels of the two pictures.
TEST(MainFormPictures, IconAndWarningHaveTheirSizeAndGround) {
  const QImage icon = WindowIconPixmap().toImage();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  // The top right corner must have alpha 0, so that the icon shows no square ground of its own.
  EXPECT_EQ(qAlpha(icon.pixel(31, 0)), 0);  // transparent ground
  const QImage warning = WarningPixmap().toImage();
  EXPECT_EQ(warning.size(), QSize(30, 30));
  EXPECT_EQ(QColor(warning.pixel(0, 0)), QColor(192, 192, 192));
  EXPECT_EQ(QColor(warning.pixel(15, 24)).lightness() > 200, false);  // the mark's dot
}

}  // namespace
}  // namespace boomforge
