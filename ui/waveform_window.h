// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <filesystem>
#include <optional>

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "analysis/sound_analysis.h"
#include "analysis/wav_file.h"
#include "ui/waveform_plots.h"

class QAction;
class QHBoxLayout;
class QLabel;

namespace boomforge {

class MainForm;

// The "Waveform" tool window: waveform, spectrum, spectrogram and read-out of
// the last WAV rendered or played, with the one before it faintly behind.
class WaveformWindow : public QWidget {
  Q_OBJECT
 public:
  explicit WaveformWindow(QWidget* parent = nullptr);
  ~WaveformWindow() override;

  // Follows the main window's renders and played entries, and puts the
  // "Waveform" item (Ctrl+W) at the end of its Wave menu.
  void Attach(MainForm& mainform);

  // Reads the file now, while it is whole, and shows it once pending events
  // have run, so that the caller (a render, Play) never waits for the view.
  // name is what the window calls it.
  void Follow(const std::filesystem::path& wav, const QString& name);
  // Analyses and shows what Follow read, if anything is waiting.
  void ShowPending();

  QAction* toggleAction() const { return toggle_; }
  // The sound shown, or null before the first one and after a WAV that could not be read.
  const SoundAnalysis* current() const { return current_.analysis.get(); }
  const SoundAnalysis* previous() const { return previous_.analysis.get(); }

  // How many figures the read-out shows, one per member of ReadoutTexts.
  static constexpr int kFigures = 7;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Pending {
    WavReadResult read;
    QString name;
  };

  void BuildReadout();
  // Lays the figures out in one row, or in two when the window is too narrow.
  void ArrangeReadout(int windowWidth);
  void UpdateView();
  // Beside the parent window when there is room, else where it fits on its screen.
  void PlaceBesideParent();

  Analyser analyser_;
  std::optional<Pending> pending_;
  bool scheduled_ = false;
  ShownSound current_;
  ShownSound previous_;
  QString error_;  // why the last WAV could not be shown
  std::optional<QRect> remembered_;

  QAction* toggle_ = nullptr;
  QPointer<QAction> separator_;  // in the main window's Wave menu
  QPointer<QWidget> keysTo_;      // the main window, which takes Play's keys
  QLabel* source_ = nullptr;
  QLabel* legend_ = nullptr;
  std::array<QHBoxLayout*, 2> rows_{};
  int readoutColumns_ = 0;
  std::array<QWidget*, kFigures> cells_{};
  std::array<QLabel*, kFigures> values_{};
  std::array<QLabel*, kFigures> before_{};
  WaveformPlot* waveform_ = nullptr;
  SpectrumPlot* spectrum_ = nullptr;
  SpectrogramPlot* spectrogram_ = nullptr;
};

}  // namespace boomforge
