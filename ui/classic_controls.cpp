// SPDX-License-Identifier: MIT
#include "ui/classic_controls.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

namespace boomforge {

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  // A scroll bar inverts its keys for vertical scrolling; these bars set values.
  setInvertedControls(false);
}

void ScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionSlider bar;
  initStyleOption(&bar);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = style()->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, this)
                   .adjusted(2, 2, -2, -2);
  focus.backgroundColor = palette().color(QPalette::Button);
  QPainter p(this);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
}

}  // namespace boomforge
