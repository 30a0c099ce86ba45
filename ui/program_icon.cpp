// SPDX-License-Identifier: MIT
#include "ui/program_icon.h"

#include <cmath>

#include <QColor>
#include <QPainter>
#include <QPen>

namespace boomforge {

QPixmap ProgramIconPixmap(int size) {
  constexpr int kDesignSize = 32;  // the design is 32 strokes of one pixel
  const double scale = static_cast<double>(size) / kDesignSize;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QColor colours[] = {QColor(255, 0, 0), QColor(255, 0, 255), QColor(128, 0, 128),
                            QColor(0, 0, 255)};
  const double centre = size / 2.0;
  for (int stroke = 0; stroke < kDesignSize; ++stroke) {
    // A decaying sine, each stroke from the centre line to the wave.
    const double value = 15.0 * std::exp(-stroke / 10.0) * std::sin(0.9 * (stroke + 1));
    QPen pen(colours[stroke * 4 / kDesignSize]);
    pen.setWidthF(scale);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const double x = (stroke + 0.5) * scale;
    painter.drawLine(QPointF(x, centre), QPointF(x, centre - std::round(value) * scale));
  }
  return pixmap;
}

}  // namespace boomforge
