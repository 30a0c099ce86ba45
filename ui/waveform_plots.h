// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QImage>
#include <QRgb>
#include <QString>
#include <QWidget>

#include "analysis/sound_analysis.h"

class QPainter;

namespace boomforge {

// A sound the Waveform window shows, with the name it is shown under.
struct ShownSound {
  std::shared_ptr<const SoundAnalysis> analysis;
  QString name;
};

// The dark panel every plot is drawn on: title, plot area inside margins that
// are the same for all plots (so their time axes line up), and the text shown
// while there is nothing to draw.
class PlotWidget : public QWidget {
  Q_OBJECT
 public:
  PlotWidget(const QString& title, QWidget* parent);
  // Either may be null; the plot keeps only the pointers' targets alive.
  void SetSounds(const ShownSound* current, const ShownSound* previous);
  void SetEmptyText(const QString& text);
  QSize minimumSizeHint() const override { return {240, 90}; }
  QSize sizeHint() const override { return {560, 150}; }
  // What lies under the pointer, empty when it is not over the plotted sound.
  virtual QString HoverText() const { return {}; }

 protected:
  QRect PlotArea() const;
  // The plot area in device pixels, so that one column is one pixel on screen.
  QRect DeviceArea() const;
  void PaintFrame(QPainter& p) const;
  // Draws the empty text and returns true when there is nothing to plot.
  bool PaintEmpty(QPainter& p) const;
  QFont AxisFont() const;
  // Seconds the time axis spans: the longer of the two sounds.
  double SpanSeconds() const;
  void PaintTimeAxis(QPainter& p, double spanSeconds, const QColor& grid) const;
  // Where the pointer is as a fraction of the plot area (0..1 across, 0..1 down).
  std::optional<QPointF> Hover() const;
  // The cursor line at the pointer and a tag with what lies under it.
  void PaintHover(QPainter& p, const QString& text, bool crosshair = false) const;

  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

  ShownSound current_;
  ShownSound previous_;

 private:
  QString title_;
  QString emptyText_;
  std::optional<QPointF> pointer_;
};

// Min/max per pixel column, the previous sound faintly behind, samples at the
// clip ceiling in red.
class WaveformPlot : public PlotWidget {
  Q_OBJECT
 public:
  explicit WaveformPlot(QWidget* parent);
  QString HoverText() const override;
  QSize sizeHint() const override { return {560, 190}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Level of the whole sound over a logarithmic frequency axis.
class SpectrumPlot : public PlotWidget {
  Q_OBJECT
 public:
  explicit SpectrumPlot(QWidget* parent);
  QString HoverText() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Time across, log frequency up, colour for level; drawn into an image of the
// plot's device size, made again only when the size or the sound changes.
class SpectrogramPlot : public PlotWidget {
  Q_OBJECT
 public:
  explicit SpectrogramPlot(QWidget* parent);
  QString HoverText() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage& Image(QSize deviceSize, size_t spanSamples, qreal dpr);

  std::array<QRgb, 256> colours_{};
  QImage image_;
  std::shared_ptr<const SoundAnalysis> imageOf_;  // kept, so that its address stays its own
  size_t imageSpan_ = 0;
};

}  // namespace boomforge
