// SPDX-License-Identifier: MIT
#include "fit/band_read.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "fit/audio_input.h"
#include "fit/target_shape.h"

namespace boomforge {
namespace {

constexpr size_t kFineSize = 3, kTimeSize = 1;  // of kDistanceSizes: 1024 and 256 points
// Bins each side of a bin that the search for the band averages over.
constexpr size_t kSmoothing = 5;
// Frames each side that the envelope's read averages over.
constexpr size_t kTimeSmoothing = 2;
// The envelope level, in percent of its peak, where the read band ends: below it lies what the
// candidate's other sections miss, not the band.
constexpr double kEndLevel = 8;
// Bins each side of the read's span that its shape is matched over.
constexpr size_t kMatchMargin = 8;
// A frame's bin counts where the target's power is this many times the candidate's: a partial the
// candidate has at a slightly other level is no missing band, though its excess may be large.
constexpr double kAbove = 4;
// A band that holds almost none of the target's power, as under a low-pass filter far above the tone,
// is read where D sees it: where the target's log magnitude stands above the candidate's, by at least
// this much on average over the span's bins and frames, and its excess holds at most this share of
// the target's power (more is partials the candidate has at other levels, which the power read
// passed over).
constexpr double kLeastRise = 0.1;
constexpr double kQuietShare = 1e-3;
// Spans read at most, the louder ones passed over.
constexpr int kRiseSpans = 3;

double Power(float log, double floor) {
  const double m = std::max(0.0, std::pow(10.0, static_cast<double>(log)) - floor);
  return m * m;
}

double Hz(size_t bin, int n) { return static_cast<double>(bin + 1) * kFitSampleRate / n; }

// frames x bins of the target's power above the candidate's, for the spectra of size index i, where
// it is more than above times the candidate's.
std::vector<double> Excess(const Spectra& target, const Spectra& candidate, size_t i, double above,
                           size_t& frames) {
  const size_t bins = static_cast<size_t>(kDistanceSizes[i]) / 2;
  const std::vector<float>& t = target.logMagnitude[i];
  const std::vector<float>& c = candidate.logMagnitude[i];
  frames = t.size() / bins;
  std::vector<double> out(t.size(), 0.0);
  for (size_t k = 0; k < t.size(); ++k) {
    const double other = k < c.size() ? Power(c[k], candidate.floor) : 0.0;
    const double power = Power(t[k], target.floor);
    if (power > above * other) out[k] = power - other;
  }
  return out;
}

// Per bin, the target's log magnitude above the candidate's summed over the frames where its power is
// more than above times the candidate's: what a missing band adds to D, however little power it holds.
std::vector<double> Rise(const Spectra& target, const Spectra& candidate, size_t i, double above) {
  const size_t bins = static_cast<size_t>(kDistanceSizes[i]) / 2;
  const std::vector<float>& t = target.logMagnitude[i];
  const std::vector<float>& c = candidate.logMagnitude[i];
  const double silent = std::log10(candidate.floor);
  const double least = 0.5 * std::log10(above);
  std::vector<double> out(bins, 0.0);
  for (size_t k = 0; k < t.size(); ++k) {
    const double rise = static_cast<double>(t[k]) - (k < c.size() ? static_cast<double>(c[k]) : silent);
    if (rise > least) out[k % bins] += rise;
  }
  return out;
}

// v averaged over half bins each side (fewer at the ends).
std::vector<double> Smoothed(const std::vector<double>& v, size_t half) {
  std::vector<double> out(v.size(), 0.0);
  for (size_t b = 0; b < v.size(); ++b) {
    const size_t from = b < half ? 0 : b - half, to = std::min(v.size() - 1, b + half);
    for (size_t k = from; k <= to; ++k) out[b] += v[k];
    out[b] /= static_cast<double>(to - from + 1);
  }
  return out;
}

}  // namespace

std::vector<double> BinPower(const Spectra& s) {
  const size_t bins = static_cast<size_t>(kDistanceSizes[kFineSize]) / 2;
  const std::vector<float>& logs = s.logMagnitude[kFineSize];
  std::vector<double> power(bins, 0.0);
  for (size_t k = 0; k < logs.size(); ++k) power[k % bins] += Power(logs[k], s.floor);
  return power;
}

std::optional<BandRead> ReadMissingBand(const Spectra& target, const Spectra& candidate, double minShare) {
  const int n = kDistanceSizes[kFineSize];
  const size_t bins = static_cast<size_t>(n) / 2;
  size_t frames = 0;
  const std::vector<double> excess = Excess(target, candidate, kFineSize, kAbove, frames);
  if (frames == 0) return std::nullopt;
  BandRead read;
  read.excess.assign(bins, 0.0);
  for (size_t k = 0; k < excess.size(); ++k) read.excess[k % bins] += excess[k];
  // The peak of the excess averaged over many bins: a band spans many, a partial only its window's
  // few, which the average flattens. The span is where that average stays above half its peak; a
  // band's spectrum is lumpy, and its centre lies only in the whole of it. The span's excess power.
  double total = 0;
  for (const double p : BinPower(target)) total += p;
  const auto span = [&](const std::vector<double>& by, size_t& low, size_t& high) {
    const std::vector<double> broad = Smoothed(by, kSmoothing);
    const size_t peak = static_cast<size_t>(std::max_element(broad.begin(), broad.end()) - broad.begin());
    low = high = peak;
    if (!(broad[peak] > 0)) return 0.0;
    while (low > 0 && broad[low - 1] >= 0.5 * broad[peak]) --low;
    while (high + 1 < bins && broad[high + 1] >= 0.5 * broad[peak]) ++high;
    double inside = 0;
    for (size_t b = low; b <= high; ++b) inside += read.excess[b];
    return inside;
  };
  size_t low = 0, high = 0;
  double inside = span(read.excess, low, high);
  if (!(inside > 0) || inside < minShare * total) {
    // A span holding more power than a quiet band is partials the candidate has at other levels: it
    // is passed over, and the next highest span is read.
    std::vector<double> rise = Rise(target, candidate, kFineSize, kAbove);
    for (int spans = 1;; ++spans) {
      inside = span(rise, low, high);
      double mean = 0;
      for (size_t b = low; b <= high; ++b) mean += rise[b];
      mean /= static_cast<double>((high - low + 1) * frames);
      if (!(inside > 0) || mean < kLeastRise) return std::nullopt;
      if (inside <= kQuietShare * total) break;
      if (spans == kRiseSpans) return std::nullopt;
      std::fill(rise.begin() + static_cast<std::ptrdiff_t>(low),
                rise.begin() + static_cast<std::ptrdiff_t>(high + 1), 0.0);
    }
  }
  double weighted = 0;
  for (size_t b = low; b <= high; ++b) weighted += read.excess[b] * Hz(b, n);
  read.hz = weighted / inside;
  read.lowHz = Hz(low, n);
  read.highHz = Hz(high, n);
  // Its envelope from the finer frames' excess in the same span and a bin of theirs each side, which
  // their window spreads the band into, each frame's time its centre. A few bins of one frame hold
  // little of a noise's power, so the frames' power is averaged over a few each side.
  const int m = kDistanceSizes[kTimeSize];
  const size_t timeBins = static_cast<size_t>(m) / 2;
  const double binHz = kFitSampleRate / m;
  size_t timeFrames = 0;
  const std::vector<double> fine = Excess(target, candidate, kTimeSize, 1, timeFrames);
  std::vector<double> power(timeFrames, 0.0);
  for (size_t f = 0; f < timeFrames; ++f) {
    for (size_t b = 0; b < timeBins; ++b) {
      const double hz = Hz(b, m);
      if (hz >= read.lowHz - binHz && hz <= read.highHz + binHz) power[f] += fine[f * timeBins + b];
    }
  }
  std::vector<double> amplitude = Smoothed(power, kTimeSmoothing);
  for (double& a : amplitude) a = std::sqrt(a);
  read.envelope = CurvePoints(amplitude, static_cast<size_t>(m) / 4, static_cast<double>(target.length));
  for (size_t k = 1; k < read.envelope.size(); ++k) {
    if (read.envelope[k].level <= kEndLevel) {
      read.envelope.resize(k + 1);
      read.envelope[k].level = 0;
    }
  }
  for (size_t k = 1; k < read.envelope.size(); ++k) {
    read.envelope[k].time = std::min(read.envelope[k].time + m / 2, static_cast<double>(target.length));
  }
  return read;
}

ShapeMatch MatchShape(const BandRead& read, const std::vector<double>& shape) {
  const int n = kDistanceSizes[kFineSize];
  const double margin = kMatchMargin * kFitSampleRate / n;
  double cross = 0, self = 0, excess = 0, weighted = 0, inside = 0;
  for (size_t b = 0; b < read.excess.size() && b < shape.size(); ++b) {
    const double hz = Hz(b, n);
    if (hz < read.lowHz - margin || hz > read.highHz + margin) continue;
    cross += read.excess[b] * shape[b];
    self += shape[b] * shape[b];
    excess += read.excess[b] * read.excess[b];
    if (hz >= read.lowHz && hz <= read.highHz) {
      weighted += shape[b] * hz;
      inside += shape[b];
    }
  }
  ShapeMatch match;
  if (!(self > 0) || !(excess > 0) || !(inside > 0)) return match;
  match.scale = std::max(0.0, cross / self);
  match.error = 1 - match.scale * cross / excess;
  match.hz = weighted / inside;
  return match;
}

}  // namespace boomforge
