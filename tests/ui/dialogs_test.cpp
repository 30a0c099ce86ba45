// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/ui/qt_app.h"
#include "ui/file_form.h"
#include "ui/gen_form.h"
#include "ui/shape_widget.h"
#include "ui/widget_factory.h"

namespace boomforge {
namespace {

// Drives the two small dialogs, FileForm for a file name and GenForm for progress, through key
// events and button clicks. Type and Key send events straight to a widget, so most tests need no
// visible window; the one that uses QTest key clicks shows the form and waits for it to become
// active. RunFileForm blocks while its dialog is open, so there a timer queued beforehand operates
// the form. The expected values cover layout, character filter, name length, results and the
// cancel flag.
void Type(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
  }
}

// Sends ShortcutOverride before KeyPress, the order in which Qt delivers a real key, so a widget
// that claims shortcuts meets both events. The text is separate from the key code and stays empty
// unless given.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
  QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
  QApplication::sendEvent(target, &shortcut);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
}

TEST(FileForm, LayoutCaptionAndPlaceBesideTheMainWindow) {
  QWidget mainform;
  mainform.setGeometry(100, 200, 500, 400);
  FileForm form(&mainform);
  EXPECT_EQ(form.windowTitle().toStdString(), "Save As...");
  EXPECT_EQ(form.size(), QSize(layout::Pixels(layout::kFileFormWidth),
                               layout::Pixels(layout::kFileFormHeight)));
  const QWidget* controls[] = {form.txt, form.Command1, form.Command2};
  for (size_t i = 0; i < std::size(controls); ++i)
    EXPECT_EQ(controls[i]->geometry(), PixelRect(layout::FileFormControls()[i])) << i;
  EXPECT_EQ(form.Command1->text().toStdString(), "Ok");
  EXPECT_EQ(form.Command2->text().toStdString(), "Cancel");
  EXPECT_TRUE(form.Command1->isDefault());
  const QRect main = mainform.frameGeometry();
  // The main window is 500 by 400: 0.08 * 500 is 40 and 0.6 * 400 is 240, counted from its frame.
  EXPECT_EQ(form.pos(), QPoint(main.left() + 40, main.top() + 240));  // 0.08 and 0.6 of it
  EXPECT_EQ(form.txt->nextInFocusChain(), form.Command1);
}

TEST(FileForm, KeyFilterDiscardsEveryOtherCharacter) {
  FileForm form(nullptr);
  Type(form.txt, "kick 1.~");
  EXPECT_EQ(form.txt->text().toStdString(), "kick1");
  // Backspace arrives with character 8 as its text, so a filter on characters has to let that one
  // through.
  Key(form.txt, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  EXPECT_EQ(form.txt->text().toStdString(), "kick");
  // Home has no text and must still move the cursor, which puts the next characters in front.
  Key(form.txt, Qt::Key_Home);
  Type(form.txt, "_-");
  EXPECT_EQ(form.txt->text().toStdString(), "_-kick");
}

TEST(FileForm, NothingCanBePasted) {
  FileForm form(nullptr);
  QApplication::clipboard()->setText("pasted");
  // Ctrl+V carries the control character 22, but Shift+Insert has no text at all, so a filter on
  // characters alone would miss it.
  Key(form.txt, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
  Key(form.txt, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(form.txt->text().toStdString(), "");
  // The context menu and dropping text are the other ways into the box.
  EXPECT_EQ(form.txt->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_FALSE(form.txt->acceptDrops());
}

TEST(FileForm, SuggestedNameStaysUnfilteredAndSelected) {
  FileForm form(nullptr);
  // The blank would be lost if typed, but a name set by the program keeps it. As the whole name is
  // selected, the first key typed replaces it.
  form.SetSuggestedName("my kick");
  EXPECT_EQ(form.txt->selectedText().toStdString(), "my kick");
  Type(form.txt, "x");
  EXPECT_EQ(form.txt->text().toStdString(), "x");
}

TEST(FileForm, OkGivesTheFirstEightCharactersAndCancelGivesNothing) {
  struct Case {
    const char* typed;
    bool ok;
    const char* result;
  };
  // Ok on an empty box and Cancel both give an empty name; the dialog's result code tells them
  // apart.
  const Case cases[] = {{"abcdefghij", true, "abcdefgh"},
                        {"kick1", true, "kick1"},
                        {"", true, ""},
                        {"kick1", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileForm form(nullptr);
    Type(form.txt, c.typed);
    (c.ok ? form.Command1 : form.Command2)->click();
    EXPECT_EQ(form.SaveAsName().toStdString(), c.result);
    EXPECT_EQ(form.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
  }
}

TEST(FileForm, TheBoxShowsExactlyTheNameThatIsSaved) {
  FileForm form(nullptr);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Filtering comes before the cut: the blanks do not count towards the eight characters, so
  // "MyKick808long" ends at "MyKick80".
  QTest::keyClicks(form.txt, "My Kick 808 long!");
  EXPECT_EQ(form.txt->text().toStdString(), "MyKick80");
  // Enter in the box presses Ok, the default button.
  QTest::keyClick(form.txt, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form.SaveAsName().toStdString(), "MyKick80");

  FileForm suggested(nullptr);
  suggested.SetSuggestedName("Verylongname");
  // A suggested name bypasses the character filter but not the limit of eight.
  EXPECT_EQ(suggested.txt->text().toStdString(), "Verylong");
  EXPECT_EQ(suggested.txt->selectedText().toStdString(), "Verylong");
}

TEST(FileForm, RunFileFormReturnsTheNameAndTakesTheCallersCaption) {
  QWidget mainform;
  QString caption;
  // The timer has to be set before the call, as RunFileForm returns only after the dialog has
  // closed. Its function then runs inside the dialog's event loop, and the caption is copied out
  // while the form exists.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<FileForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    caption = form->windowTitle();
    Type(form->txt, "drums");
    form->Command1->click();
  });
  EXPECT_EQ(RunFileForm(&mainform, "", "New Kit").toStdString(), "drums");
  EXPECT_EQ(caption.toStdString(), "New Kit");

  // Closing the window without a button counts as Cancel.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(RunFileForm(&mainform, "snare").toStdString(), "");
}

TEST(GenForm, GaugeStartsOnePixelWideAndFollowsTheProgress) {
  GenForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Generating WAV files...");
  EXPECT_EQ(form.size(), QSize(221, 78));
  EXPECT_EQ(form.bar->width(), 1);
  EXPECT_EQ(form.bar->Fill(), QColor(0, 0, 255));
  EXPECT_EQ(form.bargraph->Fill(), QColor(255, 255, 255));
  EXPECT_EQ(form.bargraph->geometry(), QRect(11, 16, 197, 20));
  form.SetProgress(1, 2);
  // Half of the gauge's 197 pixels is 98.5, cut to 98.
  EXPECT_EQ(form.bar->width(), 98);
  form.SetProgress(3, 3);
  EXPECT_EQ(form.bar->width(), form.bargraph->width());
  form.SetProgress(0, 5);
  // No progress still shows one pixel, so the bar never has width 0 here.
  EXPECT_EQ(form.bar->width(), 1);
  form.SetLabel("KICK.WAV");
  EXPECT_EQ(form.label->text().toStdString(), "KICK.WAV");
  // The bar lies in front of the label, the label in front of the gauge.
  const QObjectList children = form.children();
  // Siblings are painted in the order of the child list, so a later index lies further in front.
  EXPECT_GT(children.indexOf(form.bar), children.indexOf(form.label));
  EXPECT_GT(children.indexOf(form.label), children.indexOf(form.bargraph));
}

TEST(GenForm, CancelAndEscapeSetTheCancelFlag) {
  GenForm form;
  EXPECT_EQ(form.butCancel->text().toStdString(), "&Cancel");
  EXPECT_FALSE(form.butCancel->focusPolicy() & Qt::TabFocus);
  EXPECT_FALSE(form.Cancelled());
  form.butCancel->click();
  EXPECT_TRUE(form.Cancelled());

  // A second form, because the flag of the first is already set.
  GenForm other;
  Key(&other, Qt::Key_Escape);
  EXPECT_TRUE(other.Cancelled());
}

}  // namespace
}  // namespace boomforge
