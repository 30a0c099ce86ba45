// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include "ui/layout_table.h"

class QWidget;

namespace boomforge {

QFont LayoutFont(layout::FontStyle style);
QRect PixelRect(int left, int top, int width, int height);
QRect PixelRect(const layout::Control& control);
// The pixels a line from (x1, y1) to (x2, y2) covers, both ends included.
QRect PixelRect(const layout::Line& line);

// A widget of the control's kind with its name, place, caption, font and colours.
QWidget* CreateControl(const layout::Control& control, QWidget* parent);

// Name, place, font and colours of the control on a widget made by the caller.
void SetUpControl(const layout::Control& control, QWidget* widget);
QString CaptionText(const layout::Control& control);

// The caption as drawn: no trailing blanks, no access-key marks.
QString VisibleCaption(const QString& caption);
// Width a widget leaves for its caption (check box: beside the indicator).
int CaptionRoom(const QWidget* widget);
int CaptionWidth(const QFont& font, const QStringList& texts);
void FitFont(QWidget* widget, const QStringList& texts);

// Opaque background of a widget in 0x00BBGGRR.
void SetBackground(QWidget* widget, uint32_t bgr);

}  // namespace boomforge
