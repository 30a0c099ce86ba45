// SPDX-License-Identifier: MIT
#pragma once

#include <QProxyStyle>

namespace boomforge {

// The window's controls drawn as a classic desktop draws them: disabled text
// etched (grey with a light shadow) so that it stays legible on the tinted
// panels, and a narrow drop-down button so that the lists' items fit their boxes.
class ClassicStyle : public QProxyStyle {
  Q_OBJECT
 public:
  ClassicStyle();

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                       SubControl part, const QWidget* widget) const override;
};

// The one instance the window's controls share; it lives as long as the application.
QStyle* SharedClassicStyle();

}  // namespace boomforge
