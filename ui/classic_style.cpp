// SPDX-License-Identifier: MIT
#include "ui/classic_style.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace boomforge {
namespace {

// Adjusts Qt's Fusion style in two places, the drawing hints for disabled text and the layout of a
// combo box's button and text field, and leaves the rest to Fusion. SharedClassicStyle builds the
// style on first use and then hands out that same object.
constexpr int kComboButtonWidth = 11;  // the drop-down button, in pixels
constexpr int kComboFrame = 2;

}  // namespace

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int ClassicStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  if (hint == SH_EtchDisabledText) return 1;
  if (hint == SH_DitherDisabledText) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ClassicStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl part, const QWidget* widget) const {
  if (control == CC_ComboBox && (part == SC_ComboBoxArrow || part == SC_ComboBoxEditField)) {
    const QRect r = option->rect;
    const QRect inner = r.adjusted(kComboFrame, kComboFrame, -kComboFrame, -kComboFrame);
    // QRect::right() is left + width - 1, hence the + 1: in a box 60 wide, inner runs from 2 to
    // 57, the button from 47 to 57 and the field from 2 to 46.
    const QRect button(inner.right() - kComboButtonWidth + 1, inner.top(), kComboButtonWidth,
                       inner.height());
    const QRect field(inner.left(), inner.top(), inner.width() - kComboButtonWidth, inner.height());
    return visualRect(option->direction, r, part == SC_ComboBoxArrow ? button : field);
  }
  return QProxyStyle::subControlRect(control, option, part, widget);
}

QStyle* SharedClassicStyle() {
  static QPointer<ClassicStyle> style;
  // The QPointer turns null once qApp has deleted its child.
  if (!style) {
    style = new ClassicStyle;
    style->setParent(qApp);
  }
  return style;
}

}  // namespace boomforge
