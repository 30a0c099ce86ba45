// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace boomforge {

// D(a, b): for each FFT size n of kDistanceSizes, Hann-windowed frames at hop n/4 from sample 0 while
// the frame starts before the end of the longer signal (the shorter padded with zeros); D_n is the mean
// over frames and bins 1..n/2 of |log10(|A| + 1e-5) - log10(|B| + 1e-5)|; D is the mean of the D_n.
inline constexpr std::array<int, 5> kDistanceSizes{128, 256, 512, 1024, 2048};
inline constexpr double kDistanceFloor = 1e-5;

// The log spectra of one signal, kept so that many candidates can be measured against it.
struct Spectra {
  size_t length = 0;
  // 1e-5 for D itself; a search may measure with a higher floor first, where a quiet part's noise
  // (a recording's hiss, the rounding of 16-bit samples) does not count yet.
  double floor = kDistanceFloor;
  // Per size: frames x n/2 values of log10(|X| + 1e-5), bins 1..n/2.
  std::array<std::vector<float>, kDistanceSizes.size()> logMagnitude;
  // Per size: for each frame f, the sum over frames >= f of |log - log10(1e-5)|, with one extra 0 at
  // the end; what the frames cost against silence.
  std::array<std::vector<double>, kDistanceSizes.size()> silenceSuffix;
};

// FFT plans and buffers of one thread. Creating and destroying meters is thread-safe; one meter is
// used by one thread at a time.
class DistanceMeter {
 public:
  DistanceMeter();
  ~DistanceMeter();
  DistanceMeter(const DistanceMeter&) = delete;
  DistanceMeter& operator=(const DistanceMeter&) = delete;

  Spectra Analyse(const float* x, size_t length, double floor = kDistanceFloor);
  double Distance(const Spectra& target, const float* x, size_t length);
  // As Distance, but always the mean over the target's own frames: sound past the target's end still
  // counts against a candidate, silence there no longer counts for it (D's padding would make any
  // sound seem nearer the longer its silent tail).
  double SearchDistance(const Spectra& target, const float* x, size_t length);

 private:
  struct Plans;
  // Log magnitudes of the frame of x starting at start, bins 1..n/2, into out.
  void FrameLog(size_t sizeIndex, const float* x, size_t length, size_t start, double floor, float* out);
  double Measure(const Spectra& target, const float* x, size_t length, bool overTarget);
  std::unique_ptr<Plans> plans_;
  std::vector<float> frame_;
  std::vector<float> silence_;
};

// D(a, b) of two whole signals.
double SpectralDistance(const std::vector<float>& a, const std::vector<float>& b);

// The magnitudes of the spectrum of x zero-padded to size (at least x's length) samples, bins 0 to
// size / 2 - 1: bin k lies at k * rate / size.
std::vector<double> PaddedMagnitudes(const std::vector<double>& x, size_t size);

// log10(x) for x >= 1e-5 to within 5e-7 (about a float step of the result), written so that loops
// over it vectorise.
float FastLog10(float x);

}  // namespace boomforge
