// SPDX-License-Identifier: MIT
#include "ui/file_form.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/display_texts.h"
#include "ui/widget_factory.h"

namespace boomforge {

namespace {

// Keys that move the caret or leave the box pass; typed text passes only when every character may.
bool KeyPasses(const QKeyEvent& key) {
  if (key.matches(QKeySequence::Paste)) return false;
  switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return true;
    default: break;
  }
  const QString text = key.text();
  if (text.isEmpty()) return true;
  for (const char32_t code : text.toUcs4())
    if (!IsNameCharacter(code)) return false;
  return true;
}

// Where a window manager draws the caption, its title bar also holds an icon
// and up to three buttons.
constexpr int kTitleBarItems = 4;
constexpr int kTitleBarItemWidth = 26;
constexpr int kTitleBarMargin = 16;

// Whether the windows get title bars (not so offscreen).
bool TitleBarsDrawn() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

FileForm::FileForm(QWidget* mainform) : QDialog(mainform) {
  setObjectName("fileform");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(layout::Pixels(layout::kFileFormWidth), layout::Pixels(layout::kFileFormHeight));
  SetBackground(this, layout::kLightGrey);

  const auto controls = layout::FileFormControls();
  txt = static_cast<QLineEdit*>(CreateControl(controls[0], this));
  Command1 = static_cast<QPushButton*>(CreateControl(controls[1], this));
  Command2 = static_cast<QPushButton*>(CreateControl(controls[2], this));
  Command1->setDefault(true);
  setTabOrder(txt, Command1);
  setTabOrder(Command1, Command2);

  // Nothing reaches txt but typed name characters: no paste by menu, mouse or drop.
  txt->setContextMenuPolicy(Qt::NoContextMenu);
  // The box holds no more than is saved, so what the user sees is the name.
  txt->setMaxLength(kNameLength);
  txt->setAcceptDrops(false);
  txt->installEventFilter(this);

  connect(Command1, &QPushButton::clicked, this, &FileForm::Accept);
  connect(Command2, &QPushButton::clicked, this, &FileForm::reject);

  SetCaption(QStringLiteral("Save As..."));
  if (mainform) {
    const QRect main = mainform->frameGeometry();
    move(main.left() + static_cast<int>(layout::kFileFormLeftFraction * main.width()),
         main.top() + static_cast<int>(layout::kFileFormTopFraction * main.height()));
  }
  txt->setFocus();
}

void FileForm::SetCaption(const QString& caption) {
  setWindowTitle(caption);
  // The layout's width leaves a title bar no room for the caption: "Save As..."
  // and "New Kit" would both show as "...". The dialog grows, its controls centred.
  const int layoutWidth = layout::Pixels(layout::kFileFormWidth);
  int wanted = layoutWidth;
  if (TitleBarsDrawn()) {
    QFont title = font();
    title.setBold(true);
    wanted = std::max(layoutWidth, QFontMetrics(title).horizontalAdvance(caption) +
                                       kTitleBarItems * kTitleBarItemWidth + kTitleBarMargin);
  }
  const int shift = (wanted - layoutWidth) / 2;
  const auto controls = layout::FileFormControls();
  QWidget* const widgets[] = {txt, Command1, Command2};
  for (size_t i = 0; i < controls.size(); ++i)
    widgets[i]->move(PixelRect(controls[i]).topLeft() + QPoint(shift, 0));
  setFixedSize(wanted, layout::Pixels(layout::kFileFormHeight));
}

void FileForm::SetSuggestedName(const QString& name) {
  txt->setText(name);
  txt->setCursorPosition(0);
  txt->cursorForward(true, static_cast<int>(name.size()));  // Shift+End from the start
}

bool FileForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txt) {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (!KeyPasses(*static_cast<QKeyEvent*>(event))) return true;
        break;
      case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
          event->accept();
          return true;
        }
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) return true;
        break;
      case QEvent::InputMethod:
        return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void FileForm::Accept() {
  saveAsName_ = txt->text().left(kNameLength);
  accept();
}

QString RunFileForm(QWidget* mainform, const QString& suggested, const QString& caption) {
  FileForm form(mainform);
  form.SetCaption(caption);
  form.SetSuggestedName(suggested);
  form.exec();
  return form.SaveAsName();
}

}  // namespace boomforge
