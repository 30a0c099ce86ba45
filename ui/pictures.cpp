#include "ui/pictures.h"

#include <cmath>

#include <QPainter>
#include <QPolygonF>

namespace boomforge {

QPixmap WindowIconPixmap() {
  constexpr int kSize = 32;
  constexpr int kCentre = 16;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QColor colours[] = {QColor(255, 0, 0), QColor(255, 0, 255), QColor(128, 0, 128),
                            QColor(0, 0, 255)};
  for (int x = 0; x < kSize; ++x) {
    // A decaying sine drawn as strokes from the centre line to the wave.
    const double value = 15.0 * std::exp(-x / 10.0) * std::sin(0.9 * (x + 1));
    const int reach = static_cast<int>(std::lround(value));
    painter.setPen(colours[x * 4 / kSize]);
    painter.drawLine(x, kCentre, x, kCentre - reach);
  }
  return pixmap;
}

QIcon WindowIcon() { return QIcon(WindowIconPixmap()); }

QPixmap WarningPixmap() {
  constexpr int kSize = 30;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(ColourFromBgr(0xC0C0C0));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPolygonF triangle({QPointF(15, 2), QPointF(28, 27), QPointF(2, 27)});
  painter.setPen(QPen(Qt::black, 1.2));
  painter.setBrush(QColor(255, 255, 0));
  painter.drawPolygon(triangle);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPolygon(QPolygonF({QPointF(13.5, 9), QPointF(16.5, 9), QPointF(15.7, 19),
                                 QPointF(14.3, 19)}));
  painter.drawEllipse(QPointF(15, 22.5), 1.7, 1.7);
  return pixmap;
}

}  // namespace boomforge
