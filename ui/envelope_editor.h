// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPoint>

class QLabel;
class QWidget;

namespace boomforge {

struct Program;
class PopMenu;

// The envelope editor: creates envbox, envlab, txtEnvRange, imgEnvSel and
// imgEnvRange as children of the main window at their layout positions, draws
// the envelopes of Program and edits them with the mouse, and connects the
// Copy, Paste and Reset items of mnuWave.
class EnvelopeEditor : public QObject {
  Q_OBJECT
 public:
  EnvelopeEditor(Program& program, PopMenu& menus, QWidget* mainform);
  ~EnvelopeEditor() override;

  // Called for every edit (the window's MarkChanged).
  std::function<void(int section)> markChanged;

  // Grey background envelopes for displays of 300 colours or fewer.
  void SetGreyScheme(bool grey);

  void DrawAllEnvelopes();
  void DrawEnvelope(int e, bool current);
  void SelectEnvelope(int e);  // envelope 1..7; other numbers change nothing
  void StepEnvelope(int step);  // with wrap-around from 7 to 1 and back
  void StepDisplayRange(int step);
  void ShowEnvelopeTitle(int e);
  // Writes "time: level" (samples, 0..32767 scale) into envlab, or empties it
  // outside the view.
  void ShowPointReadout(double t, double v);
  int DisplayRangeIndex() const;

  // Opens mnuWave at a screen position in pixels (PopMenu::Track by default).
  std::function<void(QPoint screenPixels)> openWaveMenu;

  QWidget* envbox = nullptr;
  QLabel* envlab = nullptr;
  QLabel* txtEnvRange = nullptr;
  QWidget* imgEnvSel = nullptr;
  QWidget* imgEnvRange = nullptr;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace boomforge
