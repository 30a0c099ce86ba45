// SPDX-License-Identifier: MIT
#include "ui/pictures.h"

#include <QPainter>
#include <QPolygonF>

#include "ui/program_icon.h"

namespace boomforge {

// Paints the window icon and the warning sign at run time, so neither needs an image file.
QPixmap WindowIconPixmap() { return ProgramIconPixmap(32); }

QIcon WindowIcon() { return QIcon(WindowIconPixmap()); }

QPixmap WarningPixmap() {
  constexpr int kSize = 30;
  QPixmap pixmap(kSize, kSize);
  // The fill comes first because a new QPixmap holds undefined pixels, and the antialiased edges
  // of the triangle blend with the grey beneath them.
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
