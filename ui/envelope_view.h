// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QWidget>

#include "ui/layout_table.h"

class QMouseEvent;
class QPainter;

namespace boomforge {

// envbox: a one-pixel black border around the inner drawing area. Painting
// and the mouse are handed to the editor; positions are inner-area pixels.
class EnvelopeView : public QWidget {
  Q_OBJECT
 public:
  explicit EnvelopeView(QWidget* parent);

  static constexpr int kBorder = layout::kEnvboxBorder / layout::kTwipsPerPixel;

  std::function<void(QPainter& inner)> paintInner;
  std::function<void(QMouseEvent& event, QPointF inner)> pressed, moved, released;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// imgEnvSel / imgEnvRange: two small raised buttons with left and right
// triangles; a press reports the x position, a double click repeats.
class EnvelopeStepper : public QWidget {
  Q_OBJECT
 public:
  explicit EnvelopeStepper(QWidget* parent);

  std::function<void(double xPixels)> pressed;
  std::function<void()> doubleClicked;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace boomforge
