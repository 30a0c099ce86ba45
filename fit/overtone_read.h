// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "fit/analysis_starts.h"
#include "fit/distance.h"
#include "fit/target_shape.h"

namespace boomforge {

// A steady partial with the harmonics that a wave other than the sine gives it: the odd ones alone
// (a square at about 1/k, a triangle at 1/k^2), or every one (a saw at 1/k, a sine squared at
// 1/(4k^2 - 1)).
struct HarmonicSeries {
  double hz = 0;
  int wave = 0;  // a position of the overtones' wave list
};

// The strongest of the first few peaks (Hz, power, the strongest first) whose harmonics follow one
// of those waves; none where none does.
std::optional<HarmonicSeries> FindHarmonicSeries(const std::vector<std::pair<double, double>>& peaks);

// The frequency of a second oscillator that would explain the peaks the series leaves: partials at
// k x carrier +- j x modulator (a modulation's sidebands about each harmonic, mirrored below 0 Hz) or
// at the modulator's own multiples (the two waves added). Of those, the one whose two sidebands about
// the first harmonic are the strongest and the most alike: every modulator the carrier's multiples
// away explains the same partials, but as sidebands of two other harmonics. Where a small depth of
// modulation leaves every sideband about as strong, it may be one of those. None where none explains
// enough peaks.
std::optional<double> StrongestModulator(const std::vector<std::pair<double, double>>& peaks,
                                         const HarmonicSeries& series);

// How a modulator at modulatorHz joins the series, and its wave: by the sidebands' strengths against
// their harmonics' (a modulation's grow with the harmonic's number, a ring's do not), by the orders
// of its sidebands (a square's odd ones at about 1/j, a saw's every one), or added where there are no
// sidebands, its wave then from its own harmonics.
struct OvertoneModulation {
  int method = 0;  // a position of the overtones' method list
  int wave = 0;
  int param = 0;   // the depth (Param) the sidebands' strength gives, or an even mix where added
};
OvertoneModulation ReadModulation(const std::vector<std::pair<double, double>>& peaks, const HarmonicSeries& series,
                                  double modulatorHz);

// The overtones as read from the peaks of the target's spectra s: the carrier and its wave from the
// harmonics, the first modulator with its method, wave and depth as read, beside a noise band at the
// strongest region above, under the low-pass filter; the band and the filter kept where they bring
// the start nearer s. As loud as the target. None where the peaks hold no such series, or no
// partials beside it.
std::optional<StartSound> OvertonesAtThePeaks(const Spectra& s, const Shape& shape, double targetRms);

// starts with the overtones at the peaks as one more structure apart, where the read finds them.
void AddOvertonesAtThePeaks(std::vector<StartSound>& starts, const Spectra& s, const Shape& shape, double targetRms);

}  // namespace boomforge
