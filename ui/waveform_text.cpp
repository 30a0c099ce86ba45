// SPDX-License-Identifier: MIT
#include "ui/waveform_text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace boomforge {

namespace {

// Turns the figures of a sound's analysis into short display strings, and picks the round values
// at which an axis gets its marks. Readout builds its texts from the decibel, frequency and note
// formatters, so their rounding rules hold there too. The functions share no state and may be
// called in any order.
constexpr double kNoteZero = 8.1757989;  // Hz of note number 0; A3 (note 69) is 440 Hz
constexpr std::array<const char*, 12> kNoteNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                 "F#", "G",  "G#", "A",  "A#", "B"};

// The arguments pass through C varargs, so they must be plain numbers, not std::string; text
// beyond 63 characters is cut.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string DecibelText(double db) {
  if (!std::isfinite(db)) return "-inf";
  const double rounded = std::round(db * 10) / 10;
  return Format("%.1f", rounded == 0 ? 0.0 : rounded);  // no "-0.0"
}

std::string FrequencyText(double hz) {
  // Chosen by the rounded number, so that 999.96 does not read "1000.0 Hz".
  if (hz < 999.95) return Format("%.1f Hz", hz);
  // Two decimals would turn 9996 into "10.00 kHz", so from 9995 on one decimal is used.
  if (hz < 9995) return Format("%.2f kHz", hz / 1000);
  return Format("%.1f kHz", hz / 1000);
}

std::string NoteText(double hz) {
  // Written negated so that NaN is turned away too; it also keeps nearest from being negative,
  // which the % 12 index needs.
  if (!(hz >= kNoteZero)) return "";
  const double note = 12 * std::log2(hz / kNoteZero);
  const long nearest = std::lround(note);
  const long cents = std::lround((note - static_cast<double>(nearest)) * 100);
  // 442 Hz is note 69.08: 69 % 12 = 9 picks "A", 69 / 12 - 2 = 3, and 8 cents remain, giving "A3
  // +8 ct".
  std::string text = kNoteNames[static_cast<size_t>(nearest % 12)] +
                     std::to_string(nearest / 12 - 2);
  if (cents != 0) text += Format(" %+ld ct", cents);
  return text;
}

ReadoutTexts Readout(const SoundStats& s) {
  ReadoutTexts r;
  r.length = Format("%.1f ms", s.lengthMs);
  r.samples = std::to_string(s.sampleCount);
  r.peak = DecibelText(s.peakDbfs) + " dBFS";
  r.rms = DecibelText(s.rmsDb) + " dB";
  r.clipped = std::to_string(s.clippedSamples);
  const double percent = std::round(s.dcOffset * 10000) / 100;
  r.dc = percent == 0 ? "0.00 %" : Format("%+.2f %%", percent);
  r.peakFrequency = s.peakFrequency > 0
                        ? FrequencyText(s.peakFrequency) + "  " + NoteText(s.peakFrequency)
                        : "-";
  return r;
}

// A span of 512 with 6 ticks gives rough 102.4 and power 100, so the step is 200 and the marks are
// 0, 200 and 400.
std::vector<double> LinearTicks(double span, int maxTicks) {
  std::vector<double> ticks;
  if (!(span > 0) || maxTicks < 2) return ticks;
  const double rough = span / (maxTicks - 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power * 10;
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= rough) {
      step = m * power;
      break;
    }
  }
  // The small tolerance keeps a mark that falls on the end of the span despite rounding.
  for (int i = 0; i * step <= span * (1 + 1e-9); ++i) ticks.push_back(i * step);
  return ticks;
}

std::string TimeTickText(double ms, double step) {
  const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
  return Format("%.*f", decimals, ms);
}

std::vector<FrequencyTick> FrequencyTicks(double lowHz, double highHz) {
  std::vector<FrequencyTick> ticks;
  for (double decade = 1; decade <= highHz; decade *= 10) {
    for (int m = 1; m <= 9; ++m) {
      const double hz = m * decade;
      if (hz < lowHz * (1 - 1e-9) || hz > highHz * (1 + 1e-9)) continue;
      ticks.push_back({hz, m == 1 || m == 2 || m == 5});
    }
  }
  return ticks;
}

std::string FrequencyTickText(double hz) {
  if (hz >= 1000) return Format("%gk", hz / 1000);
  return Format("%g", hz);
}

}  // namespace boomforge
