// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include <QObject>

#include "model/edit_history.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

class QWidget;

namespace boomforge {

class MainForm;
struct Program;

// Makes the user's edits in the main window steps of an EditHistory, each
// recorded once it is complete: what was typed into a text box when the focus
// leaves it; a slider's drag, clicks and keys until input goes elsewhere or
// comes more than half a second after the last; each tick and list choice;
// each envelope gesture on release; Paste and Reset; a load; the sound a
// generation run leaves. Input reaching another control ends the edit before
// that control changes, so two controls never share a step. Ctrl+Z undoes,
// Ctrl+Shift+Z and Ctrl+Y redo, caught before any control sees them.
class EditRecorder : public QObject {
  Q_OBJECT
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSliderRun{500};

  explicit EditRecorder(MainForm& window);
  ~EditRecorder() override;

  // The sound shown now is where the history starts: nothing to undo.
  void Start(const std::string& caption);
  // Records the sound shown now as one step when it changed.
  void Commit();
  // As Commit, with the caption that names the sound from now on (a load).
  void Commit(const std::string& caption);
  // The sound being edited is named anew (saved under another name): no step,
  // the current state takes the caption.
  void Rename(const std::string& caption);
  // Shows a sound over the one being edited as one step, as a load does.
  void ApplyAsEdit(const SoundParameters& sound, const EnvelopeTable& envelopes,
                   const std::string& caption);
  // A render rewrote a text box (a note name became Hz): the shown text is
  // the same sound, so the recorded one follows without a step.
  void TextRewritten(const ParameterInfo& info, const std::string& before);

  bool Undo();
  bool Redo();

  const EditHistory& history() const { return history_; }
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* ControlOf(QWidget* widget) const;
  void InputOn(QWidget* widget, QWidget* control);
  void Show();
  void UpdateMenu();

  MainForm& window_;
  Program& program_;
  EditHistory history_;
  std::string caption_;                       // names the sound being edited
  std::map<const QWidget*, ParamKind> kinds_;  // the parameter controls
  QWidget* envbox_ = nullptr;
  QWidget* open_ = nullptr;  // the control whose edit may still go on
  Clock::time_point lastInput_{};
};

}  // namespace boomforge
