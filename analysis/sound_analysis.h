// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "analysis/wav_file.h"

namespace boomforge {

// 0 dBFS: the magnitude of the most negative 16-bit sample.
inline constexpr double kFullScale = 32768.0;
// Samples at or beyond the renderer's output ceiling count as clipped: a
// render never goes past 32700, and a foreign WAV at the 16-bit limits does.
inline constexpr int kClipCeiling = 32700;
// Levels below this are shown as the floor of the plots.
inline constexpr double kFloorDb = -120.0;

struct SoundStats {
  size_t sampleCount = 0;
  int sampleRate = 44100;
  double lengthMs = 0;
  double peakDbfs = kFloorDb;  // -inf for silence
  double rmsDb = kFloorDb;     // relative to full scale; -inf for silence
  size_t clippedSamples = 0;
  double dcOffset = 0;       // mean sample as a fraction of full scale
  double peakFrequency = 0;  // Hz of the strongest spectral peak; 0 when there is none
};

// Magnitude spectrum of the whole sound (no window: a one-shot's own envelope
// is its window). A sine that lasts the whole sound reads its level in dBFS.
struct Spectrum {
  double binHz = 0;
  std::vector<float> db;  // bin k is k * binHz
};

// Short-time spectra, Hann windowed; frame f is centred on sample f * hop.
struct Spectrogram {
  size_t frameLength = 0;
  size_t hop = 0;
  size_t frames = 0;
  size_t bins = 0;
  size_t sampleCount = 0;  // of the sound
  double binHz = 0;
  std::vector<float> db;  // frames x bins, frame-major
  float At(size_t frame, size_t bin) const { return db[frame * bins + bin]; }
};

struct SoundAnalysis {
  WavSound sound;
  SoundStats stats;
  Spectrum spectrum;
  Spectrogram spectrogram;
};

// The statistics that need no spectrum (peakFrequency stays 0).
SoundStats LevelStats(const WavSound& sound);

// Frequency of the strongest bin between lowHz and highHz, refined between
// its neighbours; 0 when the range holds nothing above the floor.
double StrongestPeak(const Spectrum& spectrum, double lowHz, double highHz);

// Extremes of the samples under one column of a plot, and whether they reach
// the clip ceiling.
struct ColumnExtremes {
  int16_t min = 0;
  int16_t max = 0;
  bool empty = true;  // past the end of the sound
  bool clippedHigh = false;
  bool clippedLow = false;
};

// Column c covers samples [c * span / columns, (c + 1) * span / columns) and the
// first sample of the next column, so that the trace has no gaps when
// zoomed in. span may be longer than the sound (a shorter sound beside a
// longer one); columns past its end are empty.
std::vector<ColumnExtremes> WaveformColumns(std::span<const int16_t> samples, size_t span,
                                            size_t columns);

// The spectrum on a logarithmic axis from lowHz to highHz: the highest level
// of the bins under each column, interpolated where a column holds no bin.
std::vector<float> LogSpectrumColumns(const Spectrum& spectrum, double lowHz, double highHz,
                                      size_t columns);

// The spectrogram resampled to columns x rows (row 0 at highHz, the last row at
// lowHz, log spaced; columns over spanSamples of time), row-major.
std::vector<float> SpectrogramGrid(const Spectrogram& spectrogram, size_t spanSamples,
                                   double lowHz, double highHz, size_t columns, size_t rows);

// Owns the FFT plans, each made once per size and kept for the next sound.
// FFTW's planner is not thread-safe: use an analyser from one thread only.
class Analyser {
 public:
  Analyser();
  ~Analyser();
  Analyser(const Analyser&) = delete;
  Analyser& operator=(const Analyser&) = delete;

  SoundAnalysis Analyse(WavSound sound);
  Spectrum WholeSpectrum(std::span<const int16_t> samples, int sampleRate);
  Spectrogram ShortTimeSpectra(std::span<const int16_t> samples, int sampleRate);
  // How many plans have been made so far.
  size_t PlansMade() const { return plansMade_; }

 private:
  struct Plan;
  Plan& PlanFor(size_t size);

  std::map<size_t, std::unique_ptr<Plan>> plans_;
  std::unique_ptr<Plan> oversized_;  // the last plan too large to keep
  size_t plansMade_ = 0;
};

}  // namespace boomforge
