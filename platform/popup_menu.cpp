// SPDX-License-Identifier: MIT
#include "platform/popup_menu.h"

#include <QMenu>

namespace boomforge {

void TrackPopupMenu(QMenu& menu, QPoint screenPixels) { menu.exec(screenPixels); }

}  // namespace boomforge
