// SPDX-License-Identifier: MIT
#include "fit/pitch_track.h"

#include <nlopt.hpp>

#include <algorithm>
#include <cmath>

namespace boomforge {
namespace {

constexpr int kTrackSize = 1024;   // 43 Hz bins, 5.8 ms hops: early enough for a fast droop
// TrackPitch cuts this spectrum into frames by kTrackSize, so the index and the size must change
// together.
constexpr size_t kTrackIndex = 3;  // its place in kDistanceSizes
constexpr double kLowestHz = 25, kHighestHz = 1500;
constexpr double kRange = 2.0;     // frames within 40 dB of the loudest peak

struct SweepProblem {
  const std::vector<PitchPoint>* track;
  double T;
  int droop;
};

// Squared log-ratio error weighted by loudness, so an interval counts the same at any pitch: one
// octave off adds about 0.48 times the weight. The gradient stays unused because BOBYQA needs no
// derivatives.
double SweepError(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data) {
  const auto& problem = *static_cast<const SweepProblem*>(data);
  const ToneSweep sweep{std::exp(x[0]), std::exp(x[1]), problem.droop};
  double error = 0;
  for (const PitchPoint& p : *problem.track) {
    const double f = SweepFrequency(sweep, problem.T, p.time);
    // A linear sweep carried on past T can reach zero or below, where the logarithm fails; the
    // fixed miss of 10 makes such sweeps very costly instead.
    const double miss = f > 1 ? std::log(f / p.hz) : 10.0;
    error += p.weight * miss * miss;
  }
  return error;
}

constexpr double kCycleRange = 0.03;   // cycles within 30 dB of the loudest
constexpr size_t kLeastCycles = 4;
constexpr size_t kPhaseCycles = 4;     // the first cycles, where a sweep's phase is surest
constexpr double kTwoPi = 6.283185307179586;

// A second-order Butterworth low-pass run forward and then backward, so that no cycle moves.
std::vector<double> ZeroPhaseLowPass(const std::vector<float>& x, double cutoffHz) {
  const double k = std::tan(M_PI * cutoffHz / 44100.0);
  // Bilinear-transform coefficients, scaled so that a steady input passes at gain 1.
  const double norm = 1 / (1 + std::sqrt(2.0) * k + k * k);
  const double b0 = k * k * norm, b1 = 2 * b0, b2 = b0;
  const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - std::sqrt(2.0) * k + k * k) * norm;
  std::vector<double> y(x.begin(), x.end());
  for (int pass = 0; pass < 2; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : y) {
      const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      // The input must be stored before v is overwritten, as the filter works in place.
      x1 = v;
      y2 = y1;
      y1 = out;
      v = out;
    }
    // The first reversal sets up the backward pass; the second restores the time order.
    std::reverse(y.begin(), y.end());
  }
  return y;
}

}  // namespace

std::vector<PitchPoint> TrackCycles(const std::vector<float>& x, double cutoffHz) {
  const std::vector<double> y = ZeroPhaseLowPass(x, std::clamp(cutoffHz, 30.0, 5000.0));
  // Zero crossings both ways, between samples: a point every half cycle.
  std::vector<double> crossings;
  for (size_t i = 1; i < y.size(); ++i) {
    // Linear interpolation: -1 followed by 3 crosses a quarter of the way from sample i - 1 to i.
    // The signs differ, so the divisor is never zero.
    if ((y[i - 1] < 0) != (y[i] < 0)) crossings.push_back(static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]));
  }
  std::vector<PitchPoint> halves;
  double loudest = 0;
  for (size_t c = 1; c < crossings.size(); ++c) {
    double peak = 0;
    for (auto i = static_cast<size_t>(std::ceil(crossings[c - 1])); i <= static_cast<size_t>(crossings[c]); ++i) {
      peak = std::max(peak, std::fabs(y[i]));
    }
    const double centre = 0.5 * (crossings[c] + crossings[c - 1]);
    // Crossings lie half a period apart, so 100 samples between them give 220.5 Hz.
    halves.push_back({centre, 0.5 * 44100.0 / (crossings[c] - crossings[c - 1]), peak});
    loudest = std::max(loudest, peak);
  }
  // Kept from the first loud half cycle while they stay loud and each is near the one before.
  std::vector<PitchPoint> kept;
  for (const PitchPoint& p : halves) {
    // Quiet half cycles before the tone are skipped, but the first quiet one after it ends the
    // track.
    if (p.weight < kCycleRange * loudest) {
      if (!kept.empty()) break;
      continue;
    }
    // A jump in log frequency above 0.25 ends the track: after 200 Hz, the next half cycle must
    // lie between about 156 and 257 Hz.
    if (!kept.empty() && std::fabs(std::log(p.hz / kept.back().hz)) > 0.25) break;
    kept.push_back({p.time, p.hz, p.weight / loudest});
  }
  if (kept.size() < 2 * kLeastCycles) return {};
  return kept;
}

// Each early half cycle votes for the start phase that would put its beginning on a zero crossing
// of the sweep. The votes are summed as weighted vectors, so that 359 and 1 degrees average to 0,
// not 180.
double StartPhase(const std::vector<float>& x, const std::vector<PitchPoint>& cycles, const ToneSweep& sweep,
                  double T) {
  if (cycles.empty()) return 0;
  // Sample k sounds sin(phase + w(0) + ... + w(k)); each half cycle began at a crossing a quarter
  // period before its centre, upward where the half cycle is positive.
  double re = 0, im = 0;
  double phase = 0;
  // k and phase carry over from one half cycle to the next, so cycles must be in time order.
  size_t k = 0;
  for (size_t c = 0; c < std::min(2 * kPhaseCycles, cycles.size()); ++c) {
    const double start = cycles[c].time - 0.25 * 44100.0 / cycles[c].hz;
    const auto centre = static_cast<size_t>(std::clamp(cycles[c].time, 0.0, static_cast<double>(x.size() - 1)));
    const double half = x[centre] < 0 ? M_PI : 0;
    for (; static_cast<double>(k) <= start; ++k) {
      phase += kTwoPi * SweepFrequency(sweep, T, static_cast<double>(k)) / 44100.0;
    }
    // Back from sample k to the crossing between samples.
    // phase is that of sample k - 1, the last before the crossing.
    const double at =
        phase + (start - (static_cast<double>(k) - 1)) * kTwoPi * SweepFrequency(sweep, T, start) / 44100.0;
    re += cycles[c].weight * std::cos(half - at);
    im += cycles[c].weight * std::sin(half - at);
  }
  double degrees = std::atan2(im, re) * 360.0 / kTwoPi;
  if (degrees < 0) degrees += 360;
  return degrees;
}

// Takes the strongest bin of each frame between the frequency limits, refines it between bins,
// then drops frames too quiet beside the loudest.
std::vector<PitchPoint> TrackPitch(const Spectra& spectra) {
  const size_t bins = kTrackSize / 2, hop = kTrackSize / 4;
  const std::vector<float>& logs = spectra.logMagnitude[kTrackIndex];
  const size_t frames = logs.size() / bins;
  const double binHz = 44100.0 / kTrackSize;
  std::vector<PitchPoint> track;
  double loudest = -1e9;
  std::vector<double> strength;
  for (size_t f = 0; f < frames; ++f) {
    const float* frame = &logs[f * bins];
    size_t best = 0;  // index of bin best + 1
    for (size_t i = 1; i + 1 < bins && static_cast<double>(i + 1) * binHz < kHighestHz; ++i) {
      if (static_cast<double>(i + 1) * binHz >= kLowestHz && frame[i] > frame[best]) best = i;
    }
    double offset = 0;
    if (best > 0 && best + 1 < bins) {
      const double l = frame[best - 1], c = frame[best], r = frame[best + 1];
      const double denominator = l - 2 * c + r;
      // The vertex of a parabola through the three log magnitudes, used only where they form a
      // peak. Values 1, 2 and 1.5 give an offset of 1/6 bin, about 7 Hz upward.
      if (denominator < 0) offset = std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5);
    }
    // The weight is still a base-10 log magnitude here; the last loop turns it into a ratio to the
    // loudest, so 40 dB down becomes 0.01.
    track.push_back({static_cast<double>(f * hop + kTrackSize / 2), (static_cast<double>(best + 1) + offset) * binHz,
                     frame[best]});
    loudest = std::max(loudest, static_cast<double>(frame[best]));
  }
  std::vector<PitchPoint> kept;
  for (const PitchPoint& p : track) {
    if (p.weight >= loudest - kRange) kept.push_back({p.time, p.hz, std::pow(10.0, p.weight - loudest)});
  }
  return kept;
}

double SweepFrequency(const ToneSweep& sweep, double T, double k) {
  if (sweep.droop == 0) return T > 0 ? sweep.f1 + (k / T) * (sweep.f2 - sweep.f1) : sweep.f1;
  if (T <= 0) return sweep.f1;
  // Droop sets the curvature exponentially: 20 gives d = 1 and 50 gives d = 10.
  const double d = std::pow(10.0, (sweep.droop - 20) / 30.0);
  const double kd = -4 * d / T;
  // The curve aims past F2 so that it passes through F2 exactly at T. From 200 to 120 Hz with
  // droop 20, it heads for about 118.5 Hz.
  const double asymptote = sweep.f1 + (sweep.f2 - sweep.f1) / (1 - std::exp(kd * T));
  return asymptote + (sweep.f1 - asymptote) * std::exp(k * kd);
}

// Droop is an integer, so it is stepped through in fives while BOBYQA fits both frequencies for
// each value. An empty track returns the default sweep.
ToneSweep FitSweep(const std::vector<PitchPoint>& track, double T) {
  ToneSweep best;
  if (track.empty()) return best;
  double bestError = 1e300;
  const double first = track.front().hz, last = track.back().hz;
  for (int droop = 0; droop <= 100; droop += 5) {
    SweepProblem problem{&track, T, droop};
    nlopt::opt opt(nlopt::LN_BOBYQA, 2);
    opt.set_lower_bounds({std::log(15.0), std::log(15.0)});
    opt.set_upper_bounds({std::log(18000.0), std::log(18000.0)});
    opt.set_min_objective(SweepError, &problem);
    opt.set_xtol_rel(1e-6);
    opt.set_maxeval(400);
    // The first point lies after the sweep's start, when a falling tone is already below F1, hence
    // the guess 1.2 times higher. The clamps keep both guesses inside the bounds.
    std::vector<double> x{std::log(std::clamp(first * 1.2, 16.0, 17000.0)),
                          std::log(std::clamp(last, 16.0, 17000.0))};
    double error = 0;
    try {
      opt.optimize(x, error);
    } catch (const std::exception&) {
      // NLopt may throw after moving x, so the error is measured again at the point it left. The
      // second x only fills the unused gradient argument.
      error = SweepError(x, x, &problem);
    }
    // The strict comparison keeps the smaller droop on a tie.
    if (error < bestError) {
      bestError = error;
      best = {std::exp(x[0]), std::exp(x[1]), droop};
    }
  }
  return best;
}

}  // namespace boomforge
