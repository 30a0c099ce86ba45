// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <QDialog>
#include <QObject>
#include <QString>

#include "fit/fit.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;

namespace boomforge {

class MainForm;

// The progress dialog of a fit: the best distance so far, how much of its budget is spent, and Cancel,
// which stops the search and keeps the best sound found. The fit runs on threads of its own; the window
// stays responsive.
class FitForm : public QDialog {
  Q_OBJECT
 public:
  FitForm(QWidget* parent, std::vector<float> target, FitOptions options);
  ~FitForm() override;

  // Shows the dialog until the fit ends; the result (also after Cancel).
  FitResult Run();

  QLabel* label = nullptr;
  QProgressBar* bar = nullptr;  // the budget spent, in tenths of a percent
  QPushButton* butCancel = nullptr;

 signals:
  void improved(double best);  // from the fit's thread, after each improvement
  void advanced(double done);  // from the fit's threads, the share of the budget spent

 public slots:
  void reject() override;  // Esc and the close box cancel, as the Cancel button does

 private:
  std::vector<float> target_;
  FitOptions options_;
  std::atomic<bool> cancel_{false};
  FitResult result_;
  std::thread worker_;
};

// "Fit to Sample..." in the sound list's menu (after Export Kit...) and audio files dropped on the main
// window.
class FitCommands : public QObject {
  Q_OBJECT
 public:
  explicit FitCommands(MainForm& form);

  // Fits the sound to the audio file at path, with the progress dialog, then loads the result.
  void FitToFile(const std::string& path);

  QAction* mnuFit = nullptr;
  double seconds = FitOptions{}.seconds;  // the budget of a fit from the window
  // The audio file to fit to; a file dialog unless replaced ("" when cancelled).
  std::function<QString()> askAudioFile;
  // The result is loaded through this; LoadFitResult unless replaced.
  std::function<void(MainForm&, const FitResult&)> loadResult;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainForm& form_;
  bool running_ = false;
};

// Puts a fit's sound into the editor as one edit that undo takes back (every control and envelope,
// then the sound marked changed, as a load does) and plays it.
void LoadFitResult(MainForm& form, const FitResult& result);

}  // namespace boomforge
