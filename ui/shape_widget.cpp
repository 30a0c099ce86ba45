// SPDX-License-Identifier: MIT
#include "ui/shape_widget.h"

#include <QPainter>

namespace boomforge {

// Draws a plain rectangle that lets mouse events through to whatever lies beneath it.
ShapeWidget::ShapeWidget(QWidget* parent, QColor fill, QColor border)
    : QWidget(parent), fill_(fill), border_(border) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::SetFill(QColor fill) {
  fill_ = fill;
  update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (fill_.isValid()) painter.fillRect(rect(), fill_);
  if (border_.isValid()) {
    painter.setPen(border_);
    painter.setBrush(Qt::NoBrush);
    // drawRect reaches one pixel past the width and height, so the shrinking keeps the border
    // inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace boomforge
