// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

namespace boomforge {

// A rectangle of the layout: panel, etched line or gauge part. Fill and border are optional.
class ShapeWidget : public QWidget {
  Q_OBJECT
 public:
  ShapeWidget(QWidget* parent, QColor fill, QColor border);
  void SetFill(QColor fill);
  QColor Fill() const { return fill_; }
  QColor Border() const { return border_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  QColor border_;
};

}  // namespace boomforge
