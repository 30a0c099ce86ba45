// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>

class QMenu;

namespace boomforge {

// Shows menu with its top-left corner at screenPixels and returns when it has
// closed; the chosen action has then been triggered.
void TrackPopupMenu(QMenu& menu, QPoint screenPixels);

}  // namespace boomforge
