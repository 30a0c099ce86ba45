// SPDX-License-Identifier: MIT
#pragma once

#include <QScrollBar>

namespace boomforge {

// A horizontal scroll bar that moves as the keys say (Right, Up and Page Up
// raise the value; Left, Down and Page Down lower it; Home and End go to the
// ends) and shows the focus on its thumb.
class ScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit ScrollBar(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace boomforge
