// SPDX-License-Identifier: MIT
#include "ui/envelope_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "ui/layout_table.h"
#include "ui/pictures.h"

namespace boomforge {
namespace {

// The result is negative over the left or top border, and a drag can carry it outside the inner
// area on every side.
QPointF InnerPosition(const QMouseEvent& event) {
  return event.position() - QPointF(EnvelopeView::kBorder, EnvelopeView::kBorder);
}

// One raised button of the step images, with a triangle pointing left or right.
void DrawStepButton(QPainter& p, QRect r, bool pointsLeft) {
  const QColor kDark = ColourFromBgr(layout::kStepShadow);
  const QColor kFace = ColourFromBgr(layout::kStepFace);
  const QColor kLight = ColourFromBgr(layout::kStepLight);
  p.fillRect(r, kFace);
  p.setPen(kLight);
  // QRect's right and bottom are the last pixels inside it, so these lines stay within the button.
  // The light edges stop one pixel short of the corners that the black edges take.
  p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
  p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
  p.setPen(Qt::black);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  p.setPen(kDark);
  p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
  p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));

  const int cx = r.center().x();
  const int cy = r.center().y();
  QPolygon triangle;
  if (pointsLeft)
    triangle << QPoint(cx - 2, cy) << QPoint(cx + 1, cy - 3) << QPoint(cx + 1, cy + 3);
  else
    triangle << QPoint(cx + 2, cy) << QPoint(cx - 1, cy - 3) << QPoint(cx - 1, cy + 3);
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  p.drawPolygon(triangle);
}

}  // namespace

EnvelopeView::EnvelopeView(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background before painting, so paintInner has to cover the whole inner
  // area or old pixels remain there.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void EnvelopeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline extends one pixel beyond the rectangle's size, hence the reduction on the
  // right and bottom.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
  // The clip is given in widget coordinates and so must be set before the translation, which would
  // shift it by the border.
  p.setClipRect(inner);
  p.translate(inner.topLeft());
  if (paintInner) {
    paintInner(p);
  } else {
    p.fillRect(QRect(QPoint(0, 0), inner.size()), Qt::white);
  }
}

void EnvelopeView::mousePressEvent(QMouseEvent* event) {
  if (pressed) pressed(*event, InnerPosition(*event));
}

// A fast second press is a press like any other in the view.
void EnvelopeView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Unless mouse tracking is switched on, Qt sends moves only while a button is down.
void EnvelopeView::mouseMoveEvent(QMouseEvent* event) {
  if (moved) moved(*event, InnerPosition(*event));
}

void EnvelopeView::mouseReleaseEvent(QMouseEvent* event) {
  if (released) released(*event, InnerPosition(*event));
}

EnvelopeStepper::EnvelopeStepper(QWidget* parent) : QWidget(parent) {}

void EnvelopeStepper::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An odd width leaves a gap: at 29 pixels both buttons are 14 wide and column 14 between them is
  // not painted.
  const int half = width() / 2;
  DrawStepButton(p, QRect(0, 0, half, height()), true);
  DrawStepButton(p, QRect(width() - half, 0, half, height()), false);
}

void EnvelopeStepper::mousePressEvent(QMouseEvent* event) {
  if (pressed) pressed(event->position().x());
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so without
// this handler a fast second click would be lost. No position is passed on.
void EnvelopeStepper::mouseDoubleClickEvent(QMouseEvent*) {
  if (doubleClicked) doubleClicked();
}

}  // namespace boomforge
