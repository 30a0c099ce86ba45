// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "analysis/sound_analysis.h"

namespace boomforge {

// The texts of the Waveform window's read-out, one per figure.
struct ReadoutTexts {
  std::string length;   // "512.0 ms"
  std::string samples;  // "22579"
  std::string peak;     // "-0.3 dBFS"
  std::string rms;      // "-14.2 dB"
  std::string clipped;  // "0"
  std::string dc;       // "+0.03 %"
  std::string peakFrequency;  // "55.1 Hz  A1 -12 ct"
};

ReadoutTexts Readout(const SoundStats& stats);

// A level in decibels with one decimal, "-inf" below any number.
std::string DecibelText(double db);
// "55.1 Hz", "1.00 kHz", "12.3 kHz".
std::string FrequencyText(double hz);
// The nearest note as the frequency boxes name notes (A3 is 440 Hz) with the
// cents it is off: "A1 -12 ct"; empty below 8 Hz.
std::string NoteText(double hz);

// Axis marks at 1, 2 or 5 times a power of ten, at most maxTicks of them from 0 to span.
std::vector<double> LinearTicks(double span, int maxTicks);
// A time mark: "0", "250", "1000" (ms), with decimals only where the step needs them.
std::string TimeTickText(double ms, double step);
// Frequency marks from lowHz to highHz: labelled ones (1, 2, 5 times ten to a power) and
// unlabelled grid lines between.
struct FrequencyTick {
  double hz;
  bool labelled;
};
std::vector<FrequencyTick> FrequencyTicks(double lowHz, double highHz);
// "20", "500", "1k", "20k".
std::string FrequencyTickText(double hz);

}  // namespace boomforge
