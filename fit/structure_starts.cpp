// SPDX-License-Identifier: MIT
#include "fit/structure_starts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace boomforge {
namespace {

constexpr size_t kSizeIndex = 4;  // the 2048-point frames: 21.5 Hz bins
constexpr int kSize = 2048;
constexpr double kBinHz = 44100.0 / kSize;
constexpr double kPeakRange = 1e-4;  // peaks within 40 dB of the strongest
constexpr size_t kPeaksUsed = 16;
constexpr size_t kAround = 10;       // bins each side
constexpr double kProminence = 10;   // over the median power around
constexpr size_t kCarriersTried = 4;
constexpr int kSidebandOrders = 4;  // c +- k s, k = 1..4
constexpr double kMatchHz = 0.6 * kBinHz;
constexpr size_t kLeastPairs = 1;
constexpr double kLowestSpacingHz = 40;
constexpr double kHarmonicHz = 0.5 * kMatchHz;
constexpr int kHarmonicDivisors = 4;

// The distortion's rate list: each position's group of samples.
constexpr std::array<int, 8> kRateFactors = {1, 2, 3, 4, 8, 10, 20, 8};
constexpr int kRatePositions = 8;
constexpr int kLoudLsb = 64;
constexpr size_t kLeastGroups = 50;
constexpr double kEqualGroups = 0.9;
constexpr double kClippedShare = 0.02;
constexpr size_t kLeastValues = 8;
constexpr double kCoarsestGrid = 8;  // in 16-bit steps; on a finer one, any value is near a multiple
constexpr double kGridSlack = 1.01;   // the 16-bit rounding of a grid value, and a little
constexpr double kOnGrid = 0.9;

}  // namespace

std::vector<std::pair<double, double>> SpectrumPeaks(const Spectra& s, double lowestHz) {
  const size_t bins = kSize / 2;
  const std::vector<float>& logs = s.logMagnitude[kSizeIndex];
  const size_t frames = logs.size() / bins;
  std::vector<double> power(bins, 0.0);
  for (size_t f = 0; f < frames; ++f) {
    for (size_t b = 0; b < bins; ++b) power[b] += std::pow(10.0, 2.0 * logs[f * bins + b]);
  }
  std::vector<std::pair<double, double>> peaks;
  for (size_t b = 1; b + 1 < bins; ++b) {
    if (power[b] <= power[b - 1] || power[b] < power[b + 1]) continue;
    // Standing out of its neighbourhood: a noise's bumps are not partials.
    std::vector<double> around(power.begin() + static_cast<long>(b >= kAround ? b - kAround : 0),
                               power.begin() + static_cast<long>(std::min(bins, b + kAround + 1)));
    std::nth_element(around.begin(), around.begin() + static_cast<long>(around.size() / 2), around.end());
    if (power[b] < kProminence * around[around.size() / 2]) continue;
    const double l = std::log(power[b - 1]), c = std::log(power[b]), r = std::log(power[b + 1]);
    const double denominator = l - 2 * c + r;
    const double offset = denominator < 0 ? std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5) : 0.0;
    const double hz = (static_cast<double>(b + 1) + offset) * kBinHz;
    if (hz >= lowestHz) peaks.emplace_back(hz, power[b]);
  }
  std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (!peaks.empty()) {
    const double top = peaks.front().second;
    const auto quiet = std::find_if(peaks.begin(), peaks.end(), [&](const auto& p) { return p.second < kPeakRange * top; });
    peaks.erase(quiet, peaks.end());
  }
  return peaks;
}

std::optional<Sidebands> FindSidebands(const Spectra& s) {
  std::vector<std::pair<double, double>> peaks = SpectrumPeaks(s, 30);
  if (peaks.size() > kPeaksUsed) peaks.resize(kPeaksUsed);
  // The power of the peak within reach of hz, or 0.
  const auto at = [&](double hz) {
    double found = 0;
    for (const auto& [f, power] : peaks) {
      if (std::fabs(f - hz) <= kMatchHz) found = std::max(found, power);
    }
    return found;
  };
  // The strongest carrier with sidebands; of its spacings, the one the most sidebands follow.
  for (size_t c = 0; c < std::min(kCarriersTried, peaks.size()); ++c) {
    std::optional<Sidebands> best;
    size_t bestCount = 0;
    double bestScore = 0;
    const double carrier = peaks[c].first;
    for (size_t q = 0; q < peaks.size(); ++q) {
      const double spacing = std::fabs(peaks[q].first - carrier);
      if (q == c || spacing < kLowestSpacingHz) continue;
      // Pairs c - k s and c + k s: a modulation's sidebands of one order are about as strong on
      // both sides, where a peak of something else lies on one side only.
      size_t count = 0;
      double sideband = 0, score = 0;
      for (int k = 1; k <= kSidebandOrders; ++k) {
        const double below = carrier - k * spacing >= 30 ? at(carrier - k * spacing) : 0.0;
        const double above = at(carrier + k * spacing);
        if (below <= 0 || above <= 0) continue;
        ++count;
        score += std::sqrt(std::min(below, above));
        if (k == 1) sideband = 0.5 * (below + above);
      }
      // Carrier and spacing both whole multiples of one low partial are a harmonic series, which a
      // wave of the tone or the overtones gives.
      bool harmonic = false;
      for (int k = 1; k <= kHarmonicDivisors; ++k) {
        const double partial = spacing / k;
        harmonic = harmonic || std::fabs(carrier - std::round(carrier / partial) * partial) < kHarmonicHz;
      }
      if (count < kLeastPairs || harmonic) continue;
      if (count > bestCount || (count == bestCount && score > bestScore)) {
        bestCount = count;
        bestScore = score;
        best = Sidebands{carrier, spacing, sideband / peaks[c].second};
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

std::optional<DistortionGuess> GuessDistortion(const std::vector<float>& x) {
  std::vector<int> v(x.size());
  int peak = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    v[i] = static_cast<int>(std::lround(x[i] * 32768.0f));
    peak = std::max(peak, std::abs(v[i]));
  }
  if (peak < kLoudLsb) return std::nullopt;
  DistortionGuess guess;
  // The largest factor whose groups (on some offset) are nearly all equal where the sound is loud.
  for (int position = kRatePositions; position-- > 1;) {
    const int r = kRateFactors[static_cast<size_t>(position)];
    if (guess.rate != 0 || (position == kRatePositions - 1 && r == kRateFactors[4])) continue;
    for (int offset = 0; offset < r && guess.rate == 0; ++offset) {
      size_t loud = 0, equal = 0;
      for (size_t j = static_cast<size_t>(offset); j + static_cast<size_t>(r) <= v.size(); j += static_cast<size_t>(r)) {
        if (std::abs(v[j]) < kLoudLsb) continue;
        ++loud;
        bool same = true;
        for (size_t i = j + 1; i < j + static_cast<size_t>(r) && same; ++i) same = v[i] == v[j];
        equal += same;
      }
      if (loud >= kLeastGroups && static_cast<double>(equal) >= kEqualGroups * static_cast<double>(loud)) {
        guess.rate = position;
      }
    }
  }
  const int factor = kRateFactors[static_cast<size_t>(guess.rate)];
  // Clipping: a good share of the loud samples at the peak.
  size_t atPeak = 0, loud = 0;
  for (int s : v) {
    loud += std::abs(s) >= kLoudLsb;
    atPeak += std::abs(s) == peak;
  }
  if (static_cast<double>(atPeak) >= kClippedShare * static_cast<double>(loud)) {
    guess.clipLevel = static_cast<int>(std::lround(std::sqrt(static_cast<double>(peak))));
  }
  // The grid: the common distance of neighbouring values below the peak; kept where nearly every
  // value lies on it and it is coarser than the 16-bit steps.
  std::vector<int> values;
  for (int s : v) {
    if (s != 0 && std::abs(s) < peak) values.push_back(std::abs(s));
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (values.size() >= kLeastValues) {
    std::vector<int> gaps;
    for (size_t i = 1; i < values.size(); ++i) gaps.push_back(values[i] - values[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    const double rough = gaps[gaps.size() / 2];
    if (rough >= kCoarsestGrid) {
      // Refined by least squares over ever more of the values, so that the multiples stay known.
      double step = rough;
      for (const double reach : {10.0, 100.0, 1e9}) {
        double sum = 0, multiples = 0;
        for (int value : values) {
          const double k = std::round(value / step);
          if (k > reach) break;
          sum += value * k;
          multiples += k * k;
        }
        if (multiples > 0) step = sum / multiples;
      }
      size_t on = 0;
      for (int value : values) on += std::fabs(value - std::round(value / step) * step) <= kGridSlack;
      if (static_cast<double>(on) >= kOnGrid * static_cast<double>(values.size())) guess.stepLsb = step * factor;
    }
  }
  if (guess.rate == 0 && guess.stepLsb == 0) return std::nullopt;
  // The grid is 4^bits times the clipping's gain.
  const double grid = guess.stepLsb > 0 ? guess.stepLsb : 1.0;
  for (int bits = 0; bits < 8; ++bits) {
    const double db = 20 * std::log10(grid / std::pow(4.0, bits));
    if (db > -0.5 && db < 60.5) guess.bitsAndClipping.emplace_back(bits, std::clamp(static_cast<int>(std::lround(db)), 0, 60));
  }
  std::stable_sort(guess.bitsAndClipping.begin(), guess.bitsAndClipping.end(),
                   [](const auto& a, const auto& b) { return std::abs(a.second - 15) < std::abs(b.second - 15); });
  return guess;
}

void WithDistortion(const DistortionGuess& guess, SoundParameters& p) {
  p.chkOn[kSectionDistortion] = 1;
  p.comDF = guess.rate;
  if (!guess.bitsAndClipping.empty()) {
    p.comDB = guess.bitsAndClipping.front().first;
    p.sliDist = guess.bitsAndClipping.front().second;
  }
  if (guess.clipLevel <= 0) return;
  int loudest = 0;
  for (int i = 0; i < kLevelCount; ++i) {
    if (p.chkOn[static_cast<size_t>(i)] == 1) loudest = std::max(loudest, p.sliLev[static_cast<size_t>(i)]);
  }
  if (loudest <= 0) return;
  for (int i = 0; i < kLevelCount; ++i) {
    int& level = p.sliLev[static_cast<size_t>(i)];
    level = std::clamp(static_cast<int>(std::lround(static_cast<double>(level) * guess.clipLevel / loudest)), 1, 181);
  }
}

}  // namespace boomforge
