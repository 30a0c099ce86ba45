// SPDX-License-Identifier: MIT
#include "platform/colour_depth.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

namespace boomforge {

// Turns the screen's depth into a colour count: 8 gives 256, an unknown depth counts as 24, and 31
// or more is capped at 2^30 to fit a 32-bit long.
long DisplayColourCount() {
  bool ok = false;
  const long forced = qEnvironmentVariable("BOOMFORGE_COLOURS").toLong(&ok);
  if (ok) return forced;
  int depth = QPixmap::defaultDepth();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) depth = screen->depth();
  if (depth <= 0) depth = 24;
  if (depth >= 31) return 1L << 30;
  return 1L << depth;
}

}  // namespace boomforge
