// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <cstdint>

namespace boomforge {

// 0x00BBGGRR as a colour.
inline QColor ColourFromBgr(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// 32 x 32: a decaying waveform in red, magenta, purple and blue on a transparent ground.
QPixmap WindowIconPixmap();
QIcon WindowIcon();

// 30 x 30: a yellow warning triangle with a black exclamation mark on light grey.
QPixmap WarningPixmap();

}  // namespace boomforge
