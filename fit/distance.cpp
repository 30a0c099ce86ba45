// SPDX-License-Identifier: MIT
#include "fit/distance.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace boomforge {
namespace {

// The FFTW planner is not thread-safe; executing distinct plans is.
std::mutex& PlannerMutex() {
  // A function-local static is built on first use, in a way C++ makes thread-safe, so meters may
  // be created from several threads at once.
  static std::mutex mutex;
  return mutex;
}

// Goes through FastLog10 as FrameLog does, so a bin without energy and this value carry the same
// rounding and their difference is 0.
float SilentLog(double floor) { return FastLog10(static_cast<float>(floor)); }

// Rounds up, because a frame counts as long as it starts before the end: 100 samples at hop 32
// give 4 frames, at 0, 32, 64 and 96. An empty signal gives 0.
size_t FrameCount(size_t length, size_t hop) { return (length + hop - 1) / hop; }

// Sum of |a - b| over n values (n a multiple of 8), in eight lanes so that it vectorises.
float AbsDifferenceSum(const float* a, const float* b, size_t n) {
  // Separate sums, since the compiler may not reorder additions into a single float sum by itself.
  // The bin counts passed here, 64 to 1024, are all multiples of 8.
  float lanes[8] = {};
  for (size_t i = 0; i < n; i += 8) {
    for (size_t k = 0; k < 8; ++k) lanes[k] += std::fabs(a[i + k] - b[i + k]);
  }
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

}  // namespace

// Takes positive, normal floats only: zero and negative values are not handled. FrameLog meets
// this by adding the floor first.
float FastLog10(float x) {
  constexpr double kLog10Of2 = 0.30102999566398120;
  constexpr double kLog10OfE = 0.43429448190325182;
  // x = 2^e m with m in [sqrt(1/2), sqrt(2)), found with integer steps only so that the loop vectorises.
  constexpr uint32_t kSqrtHalf = 0x3f3504f3u;
  // Subtracting the bits of sqrt(1/2) makes the exponent field step at sqrt(1/2) instead of at 1,
  // which keeps m near 1. For x = 8 the difference is 0x01cafb0d: the exponent is 3, and adding
  // the offset back to the low 23 bits gives m = 1, so the result is 3 * 0.30103 = 0.90309.
  const uint32_t u = std::bit_cast<uint32_t>(x) - kSqrtHalf;
  // The shift is done on a signed value so that x below sqrt(1/2) gets a negative exponent, as 0.5
  // gets -1.
  const int32_t exponent = static_cast<int32_t>(u) >> 23;
  const float m = std::bit_cast<float>((u & 0x007fffffu) + kSqrtHalf);
  // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
  const float s = (m - 1.0f) / (m + 1.0f);
  const float s2 = s * s;
  // The first term left out, s^10 / 11, is about 2e-9 at the largest s, well below a float's
  // rounding.
  const float series = 1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9))));
  return static_cast<float>(exponent * kLog10Of2 + static_cast<double>(2.0f * s * series) * kLog10OfE);
}

struct DistanceMeter::Plans {
  struct One {
    int n = 0;
    double* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
    std::vector<double> window;
  };
  // In the order of kDistanceSizes, so that one index selects the plan here and the arrays in
  // Spectra.
  std::array<One, kDistanceSizes.size()> sizes;
};

std::vector<double> PaddedMagnitudes(const std::vector<double>& x, size_t size) {
  // A size below x's length is raised to it, or the copy below would run past the buffer.
  size = std::max(size, x.size());
  double* in = fftw_alloc_real(size);
  fftw_complex* out = fftw_alloc_complex(size / 2 + 1);
  fftw_plan plan = nullptr;
  {
    std::lock_guard lock(PlannerMutex());
    plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE);
  }
  std::copy(x.begin(), x.end(), in);
  std::fill(in + x.size(), in + size, 0.0);
  fftw_execute(plan);
  // The transform yields size / 2 + 1 bins; the last, at half the sample rate, is dropped.
  std::vector<double> magnitudes(size / 2);
  for (size_t k = 0; k < magnitudes.size(); ++k) magnitudes[k] = std::hypot(out[k][0], out[k][1]);
  {
    std::lock_guard lock(PlannerMutex());
    fftw_destroy_plan(plan);
  }
  fftw_free(in);
  fftw_free(out);
  return magnitudes;
}

DistanceMeter::DistanceMeter() : plans_(std::make_unique<Plans>()) {
  // Held for the whole loop, as each plan made in it goes through the shared planner.
  std::lock_guard lock(PlannerMutex());
  for (size_t i = 0; i < kDistanceSizes.size(); ++i) {
    Plans::One& one = plans_->sizes[i];
    one.n = kDistanceSizes[i];
    one.in = fftw_alloc_real(static_cast<size_t>(one.n));
    one.out = fftw_alloc_complex(static_cast<size_t>(one.n / 2 + 1));
    // FFTW_ESTIMATE: a measured plan could differ from run to run, and with it the last bits.
    one.plan = fftw_plan_dft_r2c_1d(one.n, one.in, one.out, FFTW_ESTIMATE);
    one.window.resize(static_cast<size_t>(one.n));
    for (int k = 0; k < one.n; ++k) {
      one.window[static_cast<size_t>(k)] =
          0.5 - 0.5 * std::cos(2 * M_PI * k / one.n);  // periodic Hann
    }
  }
}

DistanceMeter::~DistanceMeter() {
  std::lock_guard lock(PlannerMutex());
  for (Plans::One& one : plans_->sizes) {
    fftw_destroy_plan(one.plan);
    fftw_free(one.in);
    fftw_free(one.out);
  }
}

void DistanceMeter::FrameLog(size_t sizeIndex, const float* x, size_t length, size_t start, double floor,
                             float* out) {
  Plans::One& one = plans_->sizes[sizeIndex];
  const size_t n = static_cast<size_t>(one.n);
  // The test comes first because length - start is unsigned and would wrap for a frame starting
  // past the end.
  const size_t available = start < length ? std::min(n, length - start) : 0;
  for (size_t k = 0; k < available; ++k) one.in[k] = static_cast<double>(x[start + k]) * one.window[k];
  for (size_t k = available; k < n; ++k) one.in[k] = 0;
  fftw_execute(one.plan);
  // The transform in double: near the 1e-5 floor a float transform's rounding would show in the logs.
  const double* spectrum = &one.out[0][0];
  // Skips bin 0, the constant offset, and keeps bin n/2, so out[0] holds bin 1.
  for (size_t b = 1; b <= n / 2; ++b) {
    const double re = spectrum[2 * b];
    const double im = spectrum[2 * b + 1];
    out[b - 1] = static_cast<float>(std::sqrt(re * re + im * im) + floor);
  }
  // A loop of its own, free of the double arithmetic above, so that FastLog10 can vectorise.
  for (size_t b = 0; b < n / 2; ++b) out[b] = FastLog10(out[b]);
}

Spectra DistanceMeter::Analyse(const float* x, size_t length, double floor) {
  Spectra s;
  s.length = length;
  s.floor = floor;
  const float silentLog = SilentLog(floor);
  for (size_t i = 0; i < kDistanceSizes.size(); ++i) {
    const size_t n = static_cast<size_t>(kDistanceSizes[i]);
    const size_t bins = n / 2;
    const size_t frames = FrameCount(length, n / 4);
    std::vector<float>& logs = s.logMagnitude[i];
    logs.resize(frames * bins);
    for (size_t f = 0; f < frames; ++f) FrameLog(i, x, length, f * (n / 4), floor, &logs[f * bins]);
    std::vector<double>& suffix = s.silenceSuffix[i];
    suffix.assign(frames + 1, 0.0);
    // Runs backwards so that each entry adds its own frame to the sum of those after it. Measure
    // then gets the cost of all frames from f on with one lookup.
    for (size_t f = frames; f-- > 0;) {
      double sum = 0;
      for (size_t b = 0; b < bins; ++b) sum += std::fabs(logs[f * bins + b] - silentLog);
      suffix[f] = suffix[f + 1] + sum;
    }
  }
  return s;
}

double DistanceMeter::Distance(const Spectra& target, const float* x, size_t length) {
  return Measure(target, x, length, false);
}

double DistanceMeter::SearchDistance(const Spectra& target, const float* x, size_t length) {
  return Measure(target, x, length, true);
}

// Compares frame by frame at the target's floor, so both sides share one scale. With n = 512 (hop
// 128), a target of 1000 samples has 8 frames and a candidate of 600 has 5: frames 5 to 7 come
// from the silence suffix. A candidate of 2000 samples has 16, of which 8 to 15 are compared with
// silence; the sum is then divided by 16 for Distance but by 8 for SearchDistance.
double DistanceMeter::Measure(const Spectra& target, const float* x, size_t length, bool overTarget) {
  double total = 0;
  for (size_t i = 0; i < kDistanceSizes.size(); ++i) {
    const size_t n = static_cast<size_t>(kDistanceSizes[i]);
    const size_t bins = n / 2;
    const size_t hop = n / 4;
    const size_t allFrames = FrameCount(std::max(length, target.length), hop);
    const size_t targetFrames = FrameCount(target.length, hop);
    const size_t ownFrames = FrameCount(length, hop);
    frame_.resize(bins);
    silence_.assign(bins, SilentLog(target.floor));
    double sum = 0;
    for (size_t f = 0; f < ownFrames; ++f) {
      FrameLog(i, x, length, f * hop, target.floor, frame_.data());
      sum += AbsDifferenceSum(frame_.data(), f < targetFrames ? &target.logMagnitude[i][f * bins] : silence_.data(),
                              bins);
    }
    // Frames past this signal's end hold silence against the target's own frames.
    if (ownFrames < targetFrames) sum += target.silenceSuffix[i][ownFrames];
    const size_t frames = overTarget ? targetFrames : allFrames;
    // With no frames to average over, a size adds 0 rather than dividing by zero.
    if (frames > 0) total += sum / (static_cast<double>(frames) * static_cast<double>(bins));
  }
  return total / static_cast<double>(kDistanceSizes.size());
}

// Builds all plans anew on each call; to measure many signals against one, keep a meter and its
// Spectra.
double SpectralDistance(const std::vector<float>& a, const std::vector<float>& b) {
  DistanceMeter meter;
  const Spectra spectra = meter.Analyse(a.data(), a.size());
  return meter.Distance(spectra, b.data(), b.size());
}

}  // namespace boomforge
