// SPDX-License-Identifier: MIT
#include "ui/envelope_text.h"

#include <cmath>
#include <cstdio>

#include "synth/engine_constants.h"

namespace boomforge {
namespace {

// Rounds half away from zero to the given decimals and never shows "-0".
std::string FixedText(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(x * scale) / scale;
  if (rounded == 0) rounded = 0;  // drops the sign of -0
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
  return buffer;
}

// The base-10 logarithm of the level texts, with its fixed ln 10.
double Log10(double x) { return x <= 0 ? -999 : std::log(x) / 2.3025851; }

}  // namespace

std::string TimeText(double t) {
  if (t == 0) return "0 ms";
  const double ms = 1000 * t / kSampleRate;
  if (t < kSampleRate / 100) return FixedText(ms, 3) + " ms";
  if (t < kSampleRate / 10) return FixedText(ms, 1) + " ms";
  return FixedText(ms, 0) + " ms";
}

std::string LevelText(double v) {
  if (v < 1) return "Mute";
  return FixedText(20 * Log10(v / 32767), 1) + " dB";
}

std::string PointReadout(double t, double v, double scaleWidth) {
  if (t >= 0 && t < scaleWidth && v >= -5 && v <= 32768) return TimeText(t) + ": " + LevelText(v);
  return {};
}

std::string EnvelopeTitle(int e, const SoundParameters& p) {
  const bool modulated = p.comOMethod != 0;
  switch (e) {
    case 1: return " Tone";
    case 2: return " Noise";
    case 3: return modulated ? " Overtone A (Carrier)" : " Overtone A";
    case 4: return modulated ? " Overtone B (Modulator)" : " Overtone B";
    case 5: return " Noise Band 1";
    case 6: return " Noise Band 2";
    case 7: return p.MasterFilter == 1 ? " Filter" : " Filter (overtones only)";
    default: return {};
  }
}

}  // namespace boomforge
