// SPDX-License-Identifier: MIT
#include "fit/drum_starts.h"

#include <algorithm>
#include <cmath>

#include "fit/audio_input.h"

namespace boomforge {
namespace {

// The region begins this far above the tone, and never below kUpperBandLowest: a tone's own
// partials and the body around it belong to the tone and the noise's colour.
constexpr double kAboveTone = 4.0;
constexpr double kUpperBandLowest = 1500;
// Its amplitude is read an octave either side of its centre.
constexpr double kUpperBandHalfWidth = 2.0;
// Ignored where it holds less than this share of the power above the tone's region.
constexpr double kLeastShare = 1e-4;

}  // namespace

std::optional<UpperBand> FindUpperBand(const Spectra& spectra, double toneHz) {
  const int n = kDistanceSizes[2];
  const size_t bins = static_cast<size_t>(n) / 2;
  const std::vector<float>& logs = spectra.logMagnitude[2];
  const size_t frames = logs.size() / bins;
  if (frames == 0) return std::nullopt;
  const auto hz = [&](size_t bin) { return static_cast<double>(bin + 1) * kFitSampleRate / n; };
  std::vector<double> power(bins, 0.0), level(bins, 0.0);
  const double silent = std::log10(spectra.floor);
  for (size_t f = 0; f < frames; ++f) {
    for (size_t b = 0; b < bins; ++b) {
      const double m = std::pow(10.0, static_cast<double>(logs[f * bins + b]));
      power[b] += m * m;
      level[b] += static_cast<double>(logs[f * bins + b]) - silent;
    }
  }
  const double lowest = std::max(kUpperBandLowest, kAboveTone * toneHz);
  double all = 0, above = 0, weightedLog = 0, levels = 0;
  for (size_t b = 0; b < bins; ++b) {
    all += power[b];
    if (hz(b) < lowest) continue;
    above += power[b];
    levels += std::sqrt(power[b]);
    weightedLog += std::sqrt(power[b]) * std::log(hz(b));
  }
  if (above <= 0 || above < kLeastShare * all) return std::nullopt;
  UpperBand band;
  band.hz = std::exp(weightedLog / levels);
  band.hop = static_cast<size_t>(n) / 4;
  band.amplitude.assign(frames, 0.0);
  for (size_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (size_t b = 0; b < bins; ++b) {
      if (hz(b) < band.hz / kUpperBandHalfWidth || hz(b) > band.hz * kUpperBandHalfWidth) continue;
      const double m = std::pow(10.0, static_cast<double>(logs[f * bins + b]));
      sum += m * m;
    }
    band.amplitude[f] = std::sqrt(sum);
  }
  return band;
}

}  // namespace boomforge
