// SPDX-License-Identifier: MIT
#include "fit/pitch_track.h"

#include <nlopt.hpp>

#include <algorithm>
#include <cmath>

namespace boomforge {
namespace {

constexpr int kTrackSize = 1024;   // 43 Hz bins, 5.8 ms hops: early enough for a fast droop
constexpr size_t kTrackIndex = 3;  // its place in kDistanceSizes
constexpr double kLowestHz = 25, kHighestHz = 1500;
constexpr double kRange = 2.0;     // frames within 40 dB of the loudest peak

struct SweepProblem {
  const std::vector<PitchPoint>* track;
  double T;
  int droop;
};

double SweepError(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data) {
  const auto& problem = *static_cast<const SweepProblem*>(data);
  const ToneSweep sweep{std::exp(x[0]), std::exp(x[1]), problem.droop};
  double error = 0;
  for (const PitchPoint& p : *problem.track) {
    const double f = SweepFrequency(sweep, problem.T, p.time);
    const double miss = f > 1 ? std::log(f / p.hz) : 10.0;
    error += p.weight * miss * miss;
  }
  return error;
}

}  // namespace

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
      if (denominator < 0) offset = std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5);
    }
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
  const double d = std::pow(10.0, (sweep.droop - 20) / 30.0);
  const double kd = -4 * d / T;
  const double asymptote = sweep.f1 + (sweep.f2 - sweep.f1) / (1 - std::exp(kd * T));
  return asymptote + (sweep.f1 - asymptote) * std::exp(k * kd);
}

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
    std::vector<double> x{std::log(std::clamp(first * 1.2, 16.0, 17000.0)),
                          std::log(std::clamp(last, 16.0, 17000.0))};
    double error = 0;
    try {
      opt.optimize(x, error);
    } catch (const std::exception&) {
      error = SweepError(x, x, &problem);
    }
    if (error < bestError) {
      bestError = error;
      best = {std::exp(x[0]), std::exp(x[1]), droop};
    }
  }
  return best;
}

}  // namespace boomforge
