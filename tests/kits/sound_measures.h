// SPDX-License-Identifier: MIT
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace boomforge::test {

constexpr double kFullScale = 32768.0;
constexpr double kRate = 44100.0;

// Plain measures of a rendered sound, in the terms a producer judges a
// sample by.
struct SoundMeasures {
  int peak = 0;            // largest |sample|
  double truePeak = 0;     // largest |value| between the samples, 4 times oversampled
  double dcPercent = 0;    // mean sample, in percent of full scale
  double rmsDb = -200;     // dBFS over the sound until it has decayed 40 dB for good
  int endPeak = 0;         // largest |sample| of the last 10 ms
  std::vector<double> bandEnergy;  // share of the energy per band of BandEdges()
};

// Band edges in Hz; band i runs from edge i to edge i + 1.
inline const std::vector<double>& BandEdges() {
  static const std::vector<double> edges = {0, 100, 200, 500, 1000, 2000, 5000, 12000, 16000, 22050};
  return edges;
}

inline size_t NextPowerOfTwo(size_t n) {
  size_t m = 1;
  while (m < n) m *= 2;
  return m;
}

// Share of the energy (power spectrum of the whole sound) from lo to hi Hz.
inline double EnergyShare(const std::vector<fftw_complex>& spectrum, size_t n, double lo, double hi) {
  double total = 0;
  double inside = 0;
  for (size_t k = 0; k < spectrum.size(); ++k) {
    const double power = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
    const double hz = static_cast<double>(k) * kRate / static_cast<double>(n);
    total += power;
    if (hz >= lo && hz < hi) inside += power;
  }
  return total > 0 ? inside / total : 0;
}

inline SoundMeasures Measure(const std::vector<int16_t>& samples) {
  SoundMeasures m;
  if (samples.empty()) return m;
  double sum = 0;
  for (int16_t s : samples) {
    m.peak = std::max(m.peak, std::abs(static_cast<int>(s)));
    sum += s;
  }
  m.dcPercent = 100.0 * sum / static_cast<double>(samples.size()) / kFullScale;

  const size_t tail = std::min(samples.size(), static_cast<size_t>(kRate / 100));
  for (size_t i = samples.size() - tail; i < samples.size(); ++i) {
    m.endPeak = std::max(m.endPeak, std::abs(static_cast<int>(samples[i])));
  }

  // The loud part: up to the last sample above peak - 40 dB.
  const double floor = m.peak / 100.0;
  size_t last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(static_cast<double>(samples[i])) > floor) last = i;
  }
  double squares = 0;
  for (size_t i = 0; i <= last; ++i) squares += static_cast<double>(samples[i]) * samples[i];
  const double rms = std::sqrt(squares / static_cast<double>(last + 1)) / kFullScale;
  m.rmsDb = rms > 0 ? 20 * std::log10(rms) : -200;

  // Spectrum of the whole sound, zero-padded; the same spectrum, padded with
  // zeros to 4 times its length, gives the oversampled wave for the true peak.
  const size_t n = NextPowerOfTwo(samples.size() + 64);
  std::vector<double> wave(n, 0.0);
  for (size_t i = 0; i < samples.size(); ++i) wave[i] = samples[i];
  std::vector<fftw_complex> spectrum(n / 2 + 1);
  fftw_plan forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), wave.data(), spectrum.data(), FFTW_ESTIMATE);
  fftw_execute(forward);
  fftw_destroy_plan(forward);

  const std::vector<double>& edges = BandEdges();
  for (size_t b = 0; b + 1 < edges.size(); ++b) {
    m.bandEnergy.push_back(EnergyShare(spectrum, n, edges[b], edges[b + 1] + (b + 2 == edges.size())));
  }

  const size_t up = 4 * n;
  std::vector<fftw_complex> wide(up / 2 + 1);
  for (auto& c : wide) c[0] = c[1] = 0;
  for (size_t k = 0; k < spectrum.size(); ++k) {
    const double half = k == n / 2 ? 0.5 : 1.0;  // the Nyquist bin is shared by both halves
    wide[k][0] = spectrum[k][0] * half;
    wide[k][1] = spectrum[k][1] * half;
  }
  std::vector<double> fine(up);
  fftw_plan backward = fftw_plan_dft_c2r_1d(static_cast<int>(up), wide.data(), fine.data(), FFTW_ESTIMATE);
  fftw_execute(backward);
  fftw_destroy_plan(backward);
  for (double v : fine) m.truePeak = std::max(m.truePeak, std::abs(v) / static_cast<double>(n));
  m.truePeak = std::max(m.truePeak, static_cast<double>(m.peak));
  return m;
}

// Share of the energy in the bands of BandEdges() that lie within lo..hi Hz.
inline double ShareBetween(const SoundMeasures& m, double lo, double hi) {
  const std::vector<double>& edges = BandEdges();
  double share = 0;
  for (size_t b = 0; b + 1 < edges.size(); ++b) {
    if (edges[b] >= lo && edges[b + 1] <= hi) share += m.bandEnergy[b];
  }
  return share;
}

}  // namespace boomforge::test
