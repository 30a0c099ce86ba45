// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>

namespace boomforge {

// The program's icon at size x size pixels: a decaying waveform drawn as
// vertical strokes above and below a centre line, red to magenta, purple and
// blue from left to right, on a transparent background.
QPixmap ProgramIconPixmap(int size);

}  // namespace boomforge
