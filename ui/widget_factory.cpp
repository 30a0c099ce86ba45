// SPDX-License-Identifier: MIT
#include "ui/widget_factory.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "ui/classic_controls.h"
#include "ui/classic_style.h"
#include "ui/pictures.h"

namespace boomforge {

using layout::Pixels;

// Length-delimited UTF-8 is decoded here because the family name is passed as data plus size, so
// no terminating null is relied on.
QFont LayoutFont(layout::FontStyle style) {
  QFont font(QString::fromUtf8(layout::kFontFamily.data(),
                               static_cast<qsizetype>(layout::kFontFamily.size())));
  // The hint steers Qt's font matching to another sans serif face when the named family is not
  // installed.
  font.setStyleHint(QFont::SansSerif);
  switch (style) {
    case layout::FontStyle::Bold:
      font.setPointSizeF(8.25);
      font.setBold(true);
      break;
    case layout::FontStyle::Regular:
      font.setPointSizeF(8.25);
      break;
    case layout::FontStyle::Section:
      font.setPointSizeF(9.75);
      font.setBold(true);
      font.setUnderline(true);
      break;
    case layout::FontStyle::BoldItalic:
      font.setPointSizeF(9.75);
      font.setBold(true);
      font.setItalic(true);
      break;
  }
  return font;
}

QRect PixelRect(int left, int top, int width, int height) {
  return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

QRect PixelRect(const layout::Control& control) {
  return PixelRect(control.left, control.top, control.width, control.height);
}

// The ends may come in either order, so each axis is sorted first; otherwise a line drawn right to
// left would give a rectangle of negative size. QRect's two-point constructor includes both
// corners: x from 10 to 14 gives a width of 5, and a horizontal line still has a height of 1.
QRect PixelRect(const layout::Line& line) {
  const int x1 = Pixels(std::min(line.x1, line.x2));
  const int x2 = Pixels(std::max(line.x1, line.x2));
  const int y1 = Pixels(std::min(line.y1, line.y2));
  const int y2 = Pixels(std::max(line.y1, line.y2));
  return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Sets three roles because widget kinds paint their background from different ones, such as Base
// for text fields and Button for push buttons. The other palette roles are kept.
void SetBackground(QWidget* widget, uint32_t bgr) {
  QPalette palette = widget->palette();
  const QColor colour = ColourFromBgr(bgr);
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Button, colour);
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
  // Without this, Qt lets the parent show through a plain child widget such as a label.
  widget->setAutoFillBackground(true);
}

namespace {

Qt::Alignment LabelAlignment(layout::Align align) {
  switch (align) {
    case layout::Align::Centre: return Qt::AlignHCenter | Qt::AlignTop;
    case layout::Align::Right: return Qt::AlignRight | Qt::AlignTop;
    // Left shares the final return, which also catches a value outside the enumeration.
    case layout::Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

// The parent owns the new widget; with a null parent the caller does. Scroll bars, combo boxes,
// list boxes and pictures take no caption here.
QWidget* NewWidget(const layout::Control& c, QWidget* parent, const QString& caption) {
  switch (c.kind) {
    case layout::Kind::Label: {
      auto* label = new QLabel(caption, parent);
      label->setAlignment(LabelAlignment(c.align));
      // QLabel's default format guesses, and would render a caption that looks like HTML as rich
      // text.
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case layout::Kind::CheckBox: return new QCheckBox(caption, parent);
    case layout::Kind::ScrollBar: return new ScrollBar(parent);
    case layout::Kind::TextBox: {
      auto* box = new QLineEdit(caption, parent);
      box->setFrame(c.frame);
      return box;
    }
    case layout::Kind::ComboBox: return new QComboBox(parent);
    case layout::Kind::ListBox: return new QListWidget(parent);
    case layout::Kind::Button: {
      auto* button = new QPushButton(caption, parent);
      // Inside a dialog, push buttons are auto-default, so Enter could press one that merely has
      // the focus.
      button->setAutoDefault(false);
      return button;
    }
    case layout::Kind::Picture: return new QLabel(parent);
  }
  return new QWidget(parent);
}

}  // namespace

QString CaptionText(const layout::Control& c) {
  const std::string caption = c.Caption();
  return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

QWidget* CreateControl(const layout::Control& c, QWidget* parent) {
  QWidget* widget = NewWidget(c, parent, CaptionText(c));
  SetUpControl(c, widget);
  return widget;
}

QString VisibleCaption(const QString& caption) {
  QString text = caption;
  while (text.endsWith(' ')) text.chop(1);
  return text.remove('&');
}

// Depends on the widget's current width and style, so both must be set before the call.
int CaptionRoom(const QWidget* widget) {
  const QStyle* style = widget->style();
  if (qobject_cast<const QCheckBox*>(widget))
    return widget->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) -
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
  if (qobject_cast<const QPushButton*>(widget))
    return widget->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
  if (qobject_cast<const QComboBox*>(widget)) {
    QStyleOptionComboBox option;
    // Copies the widget's rectangle into the option, from which the style works out the edit
    // field.
    option.initFrom(widget);
    // The item is drawn one pixel inside the field on each side.
    return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, widget)
               .width() -
           2;
  }
  return widget->width();
}

int CaptionWidth(const QFont& font, const QStringList& texts) {
  const QFontMetrics metrics(font);
  // Starting at 0 makes an empty list measure as zero wide.
  int widest = 0;
  for (const QString& text : texts)
    widest = std::max(widest, metrics.horizontalAdvance(VisibleCaption(text)));
  return widest;
}

// Narrows the font just enough that every text fits the room the widget leaves for it.
void FitFont(QWidget* widget, const QStringList& texts) {
  const int room = CaptionRoom(widget);
  QFont font = widget->font();
  // Each pass tests the current font, then sets the next narrower stretch. If 96 is the first that
  // fits, the passes set 98 and 96, and the third test stops the loop. The last possible pass sets
  // 58, so a very long text may still not fit.
  for (int stretch = 100; stretch >= 60 && CaptionWidth(font, texts) > room; stretch -= 2)
    font.setStretch(stretch - 2);
  widget->setFont(font);
}

void SetUpControl(const layout::Control& c, QWidget* widget) {
  widget->setStyle(SharedClassicStyle());
  widget->setObjectName(QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())));
  widget->setGeometry(PixelRect(c));
  widget->setFont(LayoutFont(c.font));
  if (c.back != layout::kNoColour) SetBackground(widget, c.back);
  if (c.kind == layout::Kind::TextBox || c.kind == layout::Kind::ListBox) {
    // Starts from the widget's own palette, so a background set just above survives.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
  }
  // Must come last: fitting reads the style, width and font assigned above.
  if (!c.caption.empty()) FitFont(widget, {CaptionText(c)});
}

}  // namespace boomforge
