// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "fit/distance.h"

namespace boomforge {

// A region of noise high above a sound's tone, such as a kick's beater click or the air of a slap.
// The loudest region of the spectrum lies near the tone, but D counts every bin alike, and most bins
// lie far above it: there the target's level falls off in a way that the noise's colour and the
// filter alone cannot follow.
struct UpperBand {
  double hz = 0;                  // the region's centre, a power-weighted mean in log frequency
  std::vector<double> amplitude;  // its amplitude in each 512-point frame
  size_t hop = 128;               // samples per frame of amplitude
};

// The upper band of a sound whose tone lies at toneHz; none where nothing sounds above the tone.
std::optional<UpperBand> FindUpperBand(const Spectra& spectra, double toneHz);

}  // namespace boomforge
