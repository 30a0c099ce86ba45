// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "model/sound_parameters.h"

namespace boomforge {

// Time in samples as shown in the envelope readout: "0 ms", "2.268 ms",
// "22.7 ms", "500 ms".
std::string TimeText(double t);

// Level on the 0..32767 scale as decibels below full scale: "-6.0 dB", or
// "Mute" below 1.
std::string LevelText(double v);

// "time: level" for a point inside the view (0 <= t < scaleWidth and
// -5 <= v <= 32768), else empty.
std::string PointReadout(double t, double v, double scaleWidth);

// Title of envelope e (1..7) in envlab, with its leading blank; empty for
// other numbers.
std::string EnvelopeTitle(int e, const SoundParameters& p);

}  // namespace boomforge
