// SPDX-License-Identifier: MIT
#include "fit/target_shape.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "fit/audio_input.h"

namespace boomforge {
namespace {

// Tones below this are followed cycle by cycle; above it the spectra's bins are fine enough.
constexpr double kLowToneHz = 400;
// Two partials at least this far apart (as a log ratio): a peak's own flanks are not a second one.
constexpr double kPartialsApart = 0.15;

// Element i of a frame's log magnitudes stands for bin i + 1, as bin 0 is left out. Callers
// therefore pass either the bin itself or an index plus one.
double Frequency(size_t bin, int n) { return static_cast<double>(bin) * kFitSampleRate / n; }

}  // namespace

// Times are in samples and levels in percent of the peak. At least two points come back, even for
// an empty curve, so callers may use back() unchecked.
std::vector<EnvelopePoint> CurvePoints(const std::vector<double>& amp, size_t hop, double length) {
  std::vector<EnvelopePoint> points;
  if (amp.empty()) return {{0, 100}, {length, 0}};
  const size_t peak = static_cast<size_t>(std::max_element(amp.begin(), amp.end()) - amp.begin());
  // The floor keeps the divisions below defined for a silent curve.
  const double top = std::max(amp[peak], 1e-12);
  const auto time = [&](size_t f) { return std::round(static_cast<double>(f * hop)); };
  points.push_back({0, peak == 0 ? 100.0 : std::round(100 * amp[0] / top)});
  if (peak > 0) points.push_back({time(peak), 100});
  // Each level is searched afresh from the peak, and a frame that falls through several levels at
  // once gives one point. With amp {1, 0.5, 0.1} and hop 128, 0.6 gives (128, 50) and 0.35 gives
  // (256, 10); 0.18 lands on 256 again and is skipped, and the lower levels are never reached.
  for (double fraction : {0.6, 0.35, 0.18, 0.08, 0.03}) {
    for (size_t f = peak + 1; f < amp.size(); ++f) {
      if (amp[f] < fraction * top) {
        if (time(f) > points.back().time) points.push_back({time(f), std::round(100 * amp[f] / top)});
        break;
      }
    }
  }
  double end = length;
  for (size_t f = peak + 1; f < amp.size(); ++f) {
    if (amp[f] < 0.01 * top) {
      end = time(f);
      break;
    }
  }
  // The closing zero comes at least one sample after the last point, so times keep rising even
  // where one frame falls below both 0.03 and 0.01 of the peak.
  points.push_back({std::max(end, points.back().time + 1), 0});
  return points;
}

namespace {

// The pitch at the very start, from the first 1024-point frame (the 2048-point ones see a falling
// tone already fallen).
double StartPitch(const Spectra& s) {
  const int n = 1024;
  const size_t bins = n / 2;
  const std::vector<float>& logs = s.logMagnitude[3];
  // Without a whole frame the answer is 0, which loses to the 2048-point pitch in the caller's
  // max.
  if (logs.size() < bins) return 0;
  size_t best = 1;
  for (size_t b = 1; b < bins && Frequency(b, n) < 1500; ++b) {
    if (logs[b - 1] > logs[best - 1]) best = b;
  }
  return Frequency(best, n);
}

}  // namespace

// The order of the blocks matters: the first sets a rough f1 that splits tone from noise in the
// last, where the fitted sweep then replaces f1 and f2.
Shape Analyse(const Spectra& s, const std::vector<float>& x) {
  Shape shape;
  shape.length = static_cast<double>(s.length);
  shape.sidebands = FindSidebands(s);
  shape.distortion = GuessDistortion(x);
  // Pitch from the 2048-point frames: the strongest bin between 30 Hz and 1.5 kHz.
  {
    const int n = 2048;
    const size_t bins = n / 2;
    const std::vector<float>& logs = s.logMagnitude[4];
    const size_t frames = logs.size() / bins;
    std::vector<double> pitch(frames), strength(frames);
    for (size_t f = 0; f < frames; ++f) {
      size_t best = 1;
      for (size_t b = 2; b < bins && Frequency(b, n) < 1500; ++b) {
        if (Frequency(b, n) >= 30 && logs[f * bins + b - 1] > logs[f * bins + best - 1]) best = b;
      }
      // The top of a parabola through the log magnitudes of the bin and its neighbours, in bins.
      // With l = -1, c = 0 and r = -0.5 the offset is 0.5 * -0.5 / -1.5, about 0.17 towards the
      // stronger right side. Where the three do not curve downwards, the bin's own frequency
      // stands.
      double offset = 0;
      if (best > 1 && best + 1 < bins) {
        const double l = logs[f * bins + best - 2], c = logs[f * bins + best - 1], r = logs[f * bins + best];
        const double denominator = l - 2 * c + r;
        if (denominator < 0) offset = std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5);
      }
      pitch[f] = Frequency(best, n) + offset * kFitSampleRate / n;
      strength[f] = logs[f * bins + best - 1];
    }
    if (frames > 0) {
      const size_t loudest =
          static_cast<size_t>(std::max_element(strength.begin(), strength.end()) - strength.begin());
      shape.f1 = std::max(pitch[0], StartPitch(s));
      shape.f2 = pitch[std::min(loudest, frames - 1)];
      for (size_t f = loudest; f < frames; ++f) {
        if (strength[f] < strength[loudest] - 1.5) break;  // 30 dB down
        shape.f2 = pitch[f];
      }
      // f1 is the higher end even for a rising tone, so the tone's limit derived from it further
      // down lies above both ends.
      if (shape.f2 > shape.f1) std::swap(shape.f1, shape.f2);
    }
  }
  // Partials from the 2048-point frames' power summed over the sound, each refined between bins.
  {
    const int n = 2048;
    const size_t bins = n / 2;
    const std::vector<float>& logs = s.logMagnitude[4];
    const size_t frames = logs.size() / bins;
    std::vector<double> power(bins, 0.0);
    for (size_t f = 0; f < frames; ++f) {
      // The logs are of magnitude to base 10, so doubling the exponent gives power.
      for (size_t b = 0; b < bins; ++b) power[b] += std::pow(10.0, 2.0 * logs[f * bins + b]);
    }
    std::vector<std::pair<double, double>> peaks;  // power, Hz
    for (size_t b = 1; b + 1 < bins; ++b) {
      // Strict on the left only, so two equal neighbouring bins give one peak rather than two or
      // none.
      if (power[b] <= power[b - 1] || power[b] < power[b + 1] || Frequency(b + 1, n) < 30) continue;
      const double l = std::log(power[b - 1]), c = std::log(power[b]), r = std::log(power[b + 1]);
      const double denominator = l - 2 * c + r;
      const double offset = denominator < 0 ? std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5) : 0.0;
      peaks.emplace_back(power[b], (static_cast<double>(b + 1) + offset) * kFitSampleRate / n);
    }
    std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    size_t found = 0;
    for (const auto& peak : peaks) {
      // A log ratio of 0.15 is a factor of about 1.16: beside a first partial at 200 Hz, peaks
      // between about 172 and 232 Hz are passed over. If none is left, the second partial keeps
      // its default.
      if (found == 1 && std::fabs(std::log(peak.second / shape.partials[0])) < kPartialsApart) continue;
      shape.partials[found++] = peak.second;
      if (found == 2) break;
    }
  }
  // Envelopes, centroid and band peaks from the 512-point frames.
  {
    const int n = 512;
    const size_t bins = n / 2, hop = n / 4;
    const std::vector<float>& logs = s.logMagnitude[2];
    const size_t frames = logs.size() / bins;
    std::vector<double> whole(frames), tone(frames), noise(frames), spectrum(bins, 0.0);
    for (size_t f = 0; f < frames; ++f) {
      for (size_t b = 1; b <= bins; ++b) {
        const double m = std::pow(10.0, logs[f * bins + b - 1]);
        const double power = m * m;
        whole[f] += power;
        const double hz = Frequency(b, n);
        // The limit leaves room above the rough start pitch: 200 Hz puts everything up to 360 Hz
        // in the tone. Only bins above it enter spectrum, so the centroid and the bands ignore the
        // tone.
        if (hz <= 1.3 * shape.f1 + 100) {
          tone[f] += power;
        } else {
          noise[f] += power;
          spectrum[b - 1] += power;
        }
      }
      whole[f] = std::sqrt(whole[f]);
      tone[f] = std::sqrt(tone[f]);
      noise[f] = std::sqrt(noise[f]);
    }
    if (frames > 0) {
      const double toneTop = *std::max_element(tone.begin(), tone.end());
      const double noiseTop = *std::max_element(noise.begin(), noise.end());
      // A silent sound keeps the default share, which avoids dividing by zero.
      if (toneTop + noiseTop > 0) shape.toneShare = toneTop / (toneTop + noiseTop);
    }
    shape.whole = CurvePoints(whole, hop, shape.length);
    shape.tone = CurvePoints(tone, hop, shape.length);
    // Needs shape.tone from the line above, whose last point tells the fit where the tone ends.
    const ToneSweep sweep = FitSweep(TrackPitch(s), shape.tone.back().time);
    shape.f1 = sweep.f1;
    shape.f2 = sweep.f2;
    shape.droop = sweep.droop;
    // Cut above the tone's start, so that its cycles stand out of what else sounds.
    const std::vector<PitchPoint> cycles = TrackCycles(x, 1.5 * std::max(sweep.f1, sweep.f2));
    if (!cycles.empty()) {
      const ToneSweep fine = FitSweep(cycles, shape.tone.back().time);
      // A sweep that starts at kLowToneHz or higher is dropped, leaving cycleSweep empty and
      // cyclePhase at 0.
      if (fine.f1 < kLowToneHz) {
        shape.cycleSweep = fine;
        shape.cyclePhase = StartPhase(x, cycles, fine, shape.tone.back().time);
      }
    }
    shape.noise = CurvePoints(noise, hop, shape.length);
    // Takes the sweep's f1, no longer the rough one that split tone from noise.
    shape.upper = FindUpperBand(s, shape.f1);
    // The upper band's amplitudes come with their own hop, which need not be the one used here.
    if (shape.upper) shape.upperEnvelope = CurvePoints(shape.upper->amplitude, shape.upper->hop, shape.length);
    double weighted = 0, total = 0;
    for (size_t b = 1; b <= bins; ++b) {
      weighted += spectrum[b - 1] * Frequency(b, n);
      total += spectrum[b - 1];
    }
    // With nothing above the tone's limit, the centroid and both bands keep their defaults.
    if (total > 0) shape.centroid = weighted / total;
    // The two strongest regions, an octave apart at least.
    std::vector<size_t> order(bins);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spectrum[a] > spectrum[b]; });
    if (total > 0) {
      shape.bands[0] = Frequency(order[0] + 1, n);
      // Walks down from the strongest bin to the first one more than an octave away: for 1000 Hz,
      // below 500 or above 2000 Hz. The strongest bin itself never passes the test.
      for (size_t i : order) {
        const double hz = Frequency(i + 1, n);
        if (hz > 2 * shape.bands[0] || hz < 0.5 * shape.bands[0]) {
          shape.bands[1] = hz;
          break;
        }
      }
    }
  }
  return shape;
}

}  // namespace boomforge
