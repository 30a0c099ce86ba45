// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "fit/distance.h"
#include "model/sound_parameters.h"

namespace boomforge {

// Partials that stand at equal distances on both sides of a carrier, as frequency modulation (or a
// ring) spreads them: the carrier, the distance between neighbours, and how strong the sidebands
// are beside the carrier (their power over its own).
struct Sidebands {
  double carrierHz = 0;
  double spacingHz = 0;
  double strength = 0;
};

// The peaks of the power summed over the 2048-point frames, each refined between bins: (Hz, power),
// the strongest first.
std::vector<std::pair<double, double>> SpectrumPeaks(const Spectra& s, double lowestHz);

// The strongest carrier that sidebands flank on both sides, with the spacing that the most of them
// follow; none for a harmonic series or where no partial stands out of the noise.
std::optional<Sidebands> FindSidebands(const Spectra& s);

// What the distortion section leaves in the samples themselves: groups of equal samples (the rate
// reduction), values on a grid coarser than 16 bits (the bit reduction with the clipping's gain), and
// a peak that many samples reach (the clipping at the loudest section's gain).
struct DistortionGuess {
  int rate = 0;        // position in the rate list; 0: none found
  double stepLsb = 0;  // the grid of the samples before the rate's averaging, in 16-bit steps; 0: none
  int clipLevel = 0;   // the level of the loudest section that the peak is the gain of; 0: no clipping
  // Bits positions with the clipping (dB) that gives the grid, the nearest the middle of its range first.
  std::vector<std::pair<int, int>> bitsAndClipping;
};
std::optional<DistortionGuess> GuessDistortion(const std::vector<float>& x);

// p with its distortion on as guessed (the first bits and clipping), the loudest of its sections
// at the level that clips where the target does, the others in proportion.
void WithDistortion(const DistortionGuess& guess, SoundParameters& p);

}  // namespace boomforge
