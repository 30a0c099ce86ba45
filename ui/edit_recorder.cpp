// SPDX-License-Identifier: MIT
#include "ui/edit_recorder.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "ui/envelope_editor.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"
#include "ui/program.h"

namespace boomforge {

EditRecorder::EditRecorder(MainForm& window) : window_(window), program_(window.program()) {
  for (const ParameterInfo& info : ParameterTable())
    if (QWidget* control = window.Control(info.control)) kinds_[control] = info.kind;
  envbox_ = window.Control("envbox");
  PopMenu& menus = window.menus();
  // Connected after the editor's own handlers, so these see the envelope pasted or reset.
  connect(menus.mnuPaste, &QAction::triggered, this, [this] { Commit(); });
  connect(menus.mnuReset, &QAction::triggered, this, [this] { Commit(); });
  connect(menus.mnuUndo, &QAction::triggered, this, [this] { Undo(); });
  connect(menus.mnuRedo, &QAction::triggered, this, [this] { Redo(); });
  Start(window.windowTitle().toStdString());
  qApp->installEventFilter(this);
}

EditRecorder::~EditRecorder() { qApp->removeEventFilter(this); }

void EditRecorder::Start(const std::string& caption) {
  caption_ = caption;
  history_.Reset(program_.sound, program_.envelopes, caption_);
  open_ = nullptr;
  UpdateMenu();
}

void EditRecorder::Commit() {
  if (history_.Record(program_.sound, program_.envelopes, caption_)) UpdateMenu();
}

void EditRecorder::Commit(const std::string& caption) {
  caption_ = caption;
  Commit();
}

void EditRecorder::Rename(const std::string& caption) {
  caption_ = caption;
  SoundParameters sound;
  EnvelopeTable envelopes;
  std::string ignored;
  history_.Current(sound, envelopes, ignored);
  history_.Amend(sound, envelopes, caption_);
}

void EditRecorder::ApplyAsEdit(const SoundParameters& sound, const EnvelopeTable& envelopes,
                               const std::string& caption) {
  Commit();
  open_ = nullptr;
  program_.sound = sound;
  for (int e = 1; e <= kEnvelopeCount; ++e) program_.envelopes.Row(e) = envelopes.Row(e);
  caption_ = caption;
  Show();
  Commit();
}

void EditRecorder::TextRewritten(const ParameterInfo& info, const std::string& before) {
  SoundParameters sound;
  EnvelopeTable envelopes;
  std::string caption;
  history_.Current(sound, envelopes, caption);
  // Typed since the last step: that step, when it comes, takes the rewritten text.
  if (info.TextValue(sound) != before) return;
  info.textField(sound) = info.TextValue(program_.sound);
  history_.Amend(sound, envelopes, caption);
}

bool EditRecorder::Undo() {
  Commit();
  open_ = nullptr;
  if (!history_.Undo(program_.sound, program_.envelopes, caption_)) return false;
  Show();
  UpdateMenu();
  return true;
}

bool EditRecorder::Redo() {
  Commit();
  open_ = nullptr;
  if (!history_.Redo(program_.sound, program_.envelopes, caption_)) return false;
  Show();
  UpdateMenu();
  return true;
}

// As a load: every control and display text, the envelopes, and the next Play renders.
void EditRecorder::Show() {
  window_.ShowSound();
  window_.editor().DrawAllEnvelopes();
  window_.MarkChanged(kSectionWhole);
  window_.setWindowTitle(QString::fromStdString(caption_));
}

void EditRecorder::UpdateMenu() {
  PopMenu& menus = window_.menus();
  menus.mnuUndo->setEnabled(history_.CanUndo());
  menus.mnuRedo->setEnabled(history_.CanRedo());
}

// The parameter control or envelope view a widget belongs to (a list's pop-up
// belongs to its list), or nullptr.
QWidget* EditRecorder::ControlOf(QWidget* widget) const {
  for (QWidget* w = widget; w != nullptr && w != &window_; w = w->parentWidget())
    if (w == envbox_ || kinds_.contains(w)) return w;
  return nullptr;
}

void EditRecorder::InputOn(QWidget* widget, QWidget* control) {
  // Labels, panels and the window itself take no input that edits.
  if (control == nullptr && widget->focusPolicy() == Qt::NoFocus) return;
  const Clock::time_point t = now();
  const auto kind = kinds_.find(control);  // none for the envelope view and other controls
  bool goesOn = false;
  if (control == open_ && kind != kinds_.end()) {
    switch (kind->second) {
      case ParamKind::Text: goesOn = true; break;  // until the focus leaves
      case ParamKind::Scroll: goesOn = t - lastInput_ <= kSliderRun; break;
      default: break;  // each tick and each list choice is a step
    }
  }
  if (!goesOn) Commit();
  open_ = kind != kinds_.end() ? control : nullptr;
  lastInput_ = t;
}

bool EditRecorder::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::FocusOut: break;
    default: return false;
  }
  if (!watched->isWidgetType()) return false;
  // While a dialog runs (Generate WAVs loads sound after sound), the window takes no edits.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window_) return false;
  auto* widget = static_cast<QWidget*>(watched);
  QWidget* control = ControlOf(widget);
  const bool inWindow = widget->window() == &window_;
  if (!inWindow && control == nullptr) return false;

  if (type == QEvent::KeyPress && inWindow) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool undo = key->key() == Qt::Key_Z && modifiers == Qt::ControlModifier;
    const bool redo =
        (key->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) ||
        (key->key() == Qt::Key_Y && modifiers == Qt::ControlModifier);
    // Taken before a text box's own undo.
    if (undo) Undo();
    if (redo) Redo();
    if (undo || redo) return true;
  }
  switch (type) {
    case QEvent::FocusOut: {
      // Another window or a pop-up taking the focus for a while ends no visit.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      if (control != nullptr && control == open_) {
        Commit();
        open_ = nullptr;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (control == envbox_) {
        Commit();  // the gesture is complete; the release itself changes no point
      } else if (control != nullptr && control == open_) {
        lastInput_ = now();
      }
      break;
    default: InputOn(widget, control);
  }
  return false;
}

}  // namespace boomforge
