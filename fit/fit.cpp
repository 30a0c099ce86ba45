// SPDX-License-Identifier: MIT
#include "fit/fit.h"

#include <nlopt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

#include "fit/audio_input.h"
#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "fit/drum_starts.h"
#include "fit/evaluator.h"
#include "fit/factory_presets.h"
#include "fit/pitch_track.h"
#include "fit/saved_grid.h"
#include "fit/sound_encoding.h"
#include "fit/structure_starts.h"
#include "model/sound_file.h"

namespace boomforge {
namespace {

// Candidates per second of budget for a one-second target, measured on two cores of the
// development machine; the cost of a candidate grows with the target's length.
constexpr double kCandidatesPerSecondAtOneSecond = 340.0;
constexpr double kShortestCostSeconds = 0.25;

// Shares of the budget: every structure coarsely, then the best few with every envelope point free,
// then a refinement of the best sound, section by section, a low tone's waveform, a search of the
// saved values' grid led by the samples, and a polish of the saved values (which takes what is
// left). Steps are the searches' first steps in [0, 1] units; the floors those of the coarse and fine
// distances.
constexpr double kScreenShare = 0.29;
constexpr double kFollowShare = 0.25;
// The best few structures of the screen are screened once more from their start with another first
// step, and keep the better of the two: one draw of the step may miss a basin the other finds.
constexpr size_t kRedrawn = 4;
constexpr double kRedrawShare = 0.08;
constexpr double kRefineShare = 0.21;
constexpr double kWaveShare = 0.05;
// At most this share searches the saved values' grid by the samples, where the best sound's samples
// are already near the target's.
constexpr double kGridShare = 0.12;
constexpr size_t kFollowed = 3;
constexpr int kProbeRounds = 2;  // discrete changes tried one after another
constexpr int kScreenProbeRounds = 1;
constexpr double kProbeRefineShare = 0.05;
constexpr int kRefineRounds = 2;
// Refinements and polishes after the first polish, while this share of the budget is left.
constexpr int kLaterRounds = 3;
constexpr double kLaterShare = 0.04;
constexpr double kScreenStep = 0.15;
constexpr double kPresetStep = 0.08;
constexpr double kFineStep = 0.05;
constexpr double kRefineStep = 0.03;
constexpr double kCoarseFloor = 1e-2, kFineFloor = 1e-3;
// The polish's steps, in multiples of a variable's smallest step.
constexpr double kPolishFirstMultiple = 4, kPolishLargestMultiple = 64;
// Tones below this are followed cycle by cycle; above it the spectra's bins are fine enough.
constexpr double kLowToneHz = 400;
// An upper band is wide: it fills the spectrum's fall above the tone's region rather than a peak.
constexpr int kUpperBandWidth = 70;
// Two partials at least this far apart (as a log ratio): a peak's own flanks are not a second one.
constexpr double kPartialsApart = 0.15;

struct StartSound {
  std::string name;
  SoundParameters p;
  EnvelopeTable envelopes;
  double step = kScreenStep;
};

Candidate StartUpSound() {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  return c;
}

double Frequency(size_t bin, int n) { return static_cast<double>(bin) * kFitSampleRate / n; }

// What the analysis of the target gives the starting sounds.
struct Shape {
  double f1 = 200, f2 = 120;  // the strongest low partial at the start and as it fades
  double centroid = 2000;     // of everything above the tone
  std::array<double, 2> bands{630, 3150};
  std::array<double, 2> partials{200, 125};  // the two strongest peaks of the whole sound
  std::vector<EnvelopePoint> whole, tone, noise;
  int droop = 20;
  // The sweep and start phase read cycle by cycle, when the sound holds a low tone.
  std::optional<ToneSweep> cycleSweep;
  double cyclePhase = 0;
  std::optional<Sidebands> sidebands;
  std::optional<DistortionGuess> distortion;
  double toneShare = 0.5;  // of the peak amplitudes of tone and noise
  double length = 0;
  std::optional<UpperBand> upper;
  std::vector<EnvelopePoint> upperEnvelope;
};

// Amplitude points of a curve sampled every hop samples: the start, the peak, the points where it
// falls through a few levels, and the end at 0.
std::vector<EnvelopePoint> CurvePoints(const std::vector<double>& amp, size_t hop, double length) {
  std::vector<EnvelopePoint> points;
  if (amp.empty()) return {{0, 100}, {length, 0}};
  const size_t peak = static_cast<size_t>(std::max_element(amp.begin(), amp.end()) - amp.begin());
  const double top = std::max(amp[peak], 1e-12);
  const auto time = [&](size_t f) { return std::round(static_cast<double>(f * hop)); };
  points.push_back({0, peak == 0 ? 100.0 : std::round(100 * amp[0] / top)});
  if (peak > 0) points.push_back({time(peak), 100});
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
  points.push_back({std::max(end, points.back().time + 1), 0});
  return points;
}

// The pitch at the very start, from the first 1024-point frame (the 2048-point ones see a falling
// tone already fallen).
double StartPitch(const Spectra& s) {
  const int n = 1024;
  const size_t bins = n / 2;
  const std::vector<float>& logs = s.logMagnitude[3];
  if (logs.size() < bins) return 0;
  size_t best = 1;
  for (size_t b = 1; b < bins && Frequency(b, n) < 1500; ++b) {
    if (logs[b - 1] > logs[best - 1]) best = b;
  }
  return Frequency(best, n);
}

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
      for (size_t b = 0; b < bins; ++b) power[b] += std::pow(10.0, 2.0 * logs[f * bins + b]);
    }
    std::vector<std::pair<double, double>> peaks;  // power, Hz
    for (size_t b = 1; b + 1 < bins; ++b) {
      if (power[b] <= power[b - 1] || power[b] < power[b + 1] || Frequency(b + 1, n) < 30) continue;
      const double l = std::log(power[b - 1]), c = std::log(power[b]), r = std::log(power[b + 1]);
      const double denominator = l - 2 * c + r;
      const double offset = denominator < 0 ? std::clamp(0.5 * (l - r) / denominator, -0.5, 0.5) : 0.0;
      peaks.emplace_back(power[b], (static_cast<double>(b + 1) + offset) * kFitSampleRate / n);
    }
    std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    size_t found = 0;
    for (const auto& peak : peaks) {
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
      if (toneTop + noiseTop > 0) shape.toneShare = toneTop / (toneTop + noiseTop);
    }
    shape.whole = CurvePoints(whole, hop, shape.length);
    shape.tone = CurvePoints(tone, hop, shape.length);
    const ToneSweep sweep = FitSweep(TrackPitch(s), shape.tone.back().time);
    shape.f1 = sweep.f1;
    shape.f2 = sweep.f2;
    shape.droop = sweep.droop;
    // Cut above the tone's start, so that its cycles stand out of what else sounds.
    const std::vector<PitchPoint> cycles = TrackCycles(x, 1.5 * std::max(sweep.f1, sweep.f2));
    if (!cycles.empty()) {
      const ToneSweep fine = FitSweep(cycles, shape.tone.back().time);
      if (fine.f1 < kLowToneHz) {
        shape.cycleSweep = fine;
        shape.cyclePhase = StartPhase(x, cycles, fine, shape.tone.back().time);
      }
    }
    shape.noise = CurvePoints(noise, hop, shape.length);
    shape.upper = FindUpperBand(s, shape.f1);
    if (shape.upper) shape.upperEnvelope = CurvePoints(shape.upper->amplitude, shape.upper->hop, shape.length);
    double weighted = 0, total = 0;
    for (size_t b = 1; b <= bins; ++b) {
      weighted += spectrum[b - 1] * Frequency(b, n);
      total += spectrum[b - 1];
    }
    if (total > 0) shape.centroid = weighted / total;
    // The two strongest regions, an octave apart at least.
    std::vector<size_t> order(bins);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spectrum[a] > spectrum[b]; });
    if (total > 0) {
      shape.bands[0] = Frequency(order[0] + 1, n);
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

void SetRow(EnvelopeTable& table, int e, const std::vector<EnvelopePoint>& points) {
  EnvelopeRow& row = table.Row(e);
  const size_t count = std::min(points.size(), static_cast<size_t>(kMaxEnvelopePoints));
  for (size_t k = 0; k < count; ++k) row[k] = points[k];
  row[count] = {kEndMark, 0};
}

int SlopeForCentroid(double hz) {
  if (hz < 1000) return -60;
  if (hz < 3000) return -20;
  if (hz < 6000) return 20;
  return 60;
}

// The structures tried: which sections are on and their discrete choices, filled from the analysis.
std::vector<StartSound> AnalysisStarts(const Shape& shape) {
  const Candidate blank = [] {
    Candidate c = StartUpSound();
    c.p.chkOn = {0, 0, 0, 0, 0, 0};
    return c;
  }();
  const auto with = [&](const std::string& name, std::initializer_list<int> sections) {
    StartSound s{name, blank.p, blank.envelopes};
    for (int section : sections) s.p.chkOn[static_cast<size_t>(section)] = 1;
    s.p.txtTF1 = FrequencyBoxText(shape.f1);
    s.p.txtTF2 = FrequencyBoxText(shape.f2);
    s.p.sliTDroop = shape.droop;
    s.p.sliNSlope = SlopeForCentroid(shape.centroid);
    s.p.txtNF = FrequencyBoxText(shape.bands[0]);
    s.p.txtNF2 = FrequencyBoxText(shape.bands[1]);
    s.p.sliNdF = s.p.sliNdF2 = 30;
    // Where a structure without overtones gets them from a change of its structure, they begin as
    // the sound's strongest partials.
    s.p.txtOF1 = FrequencyBoxText(shape.partials[0]);
    s.p.txtOF2 = FrequencyBoxText(shape.partials[1]);
    const bool alone = sections.size() == 1;
    // Gains are levels squared: levels in the square root of the amplitude shares.
    const int toneLevel = std::clamp(static_cast<int>(std::lround(160 * std::sqrt(shape.toneShare))), 1, 181);
    const int noiseLevel = std::clamp(static_cast<int>(std::lround(160 * std::sqrt(1 - shape.toneShare))), 1, 181);
    s.p.sliLev = {toneLevel, noiseLevel, toneLevel, noiseLevel, noiseLevel};
    if (alone) s.p.sliLev = {128, 128, 128, 128, 128};
    SetRow(s.envelopes, kEnvTone, alone ? shape.whole : shape.tone);
    SetRow(s.envelopes, kEnvNoise, alone ? shape.whole : shape.noise);
    SetRow(s.envelopes, kEnvBand1, shape.noise);
    SetRow(s.envelopes, kEnvBand2, shape.noise);
    SetRow(s.envelopes, kEnvOvertoneA, shape.whole);
    SetRow(s.envelopes, kEnvOvertoneB, shape.whole);
    SetRow(s.envelopes, kEnvFilter, {{0, 70}, {shape.length / 2, 55}, {shape.length, 40}});
    return s;
  };
  std::vector<StartSound> starts;
  starts.push_back(with("tone and noise", {kSectionTone, kSectionNoise}));
  starts.push_back(with("tone", {kSectionTone}));
  starts.push_back(with("noise", {kSectionNoise}));
  starts.push_back(with("noise and band", {kSectionNoise, kSectionBand1}));
  starts.push_back(with("tone, noise and band", {kSectionTone, kSectionNoise, kSectionBand1}));
  starts.push_back(with("tone and band", {kSectionTone, kSectionBand1}));
  starts.push_back(with("noise and two bands", {kSectionNoise, kSectionBand1, kSectionBand2}));
  {
    StartSound s = with("tone and noise, low-pass", {kSectionTone, kSectionNoise});
    s.p.MasterFilter = 1;
    starts.push_back(s);
  }
  {
    StartSound s = with("noise, high-pass", {kSectionNoise, kSectionBand2});
    s.p.MasterFilter = 1;
    s.p.chkHPF = 1;
    SetRow(s.envelopes, kEnvFilter, {{0, 40}, {shape.length, 40}});
    starts.push_back(s);
  }
  {
    StartSound s = with("metal", {kSectionOvertones, kSectionNoise});
    s.p.comOMethod = 2;
    s.p.comOW1 = s.p.comOW2 = 4;
    s.p.txtOF1 = FrequencyBoxText(std::max(shape.bands[0], 300.0));
    s.p.txtOF2 = FrequencyBoxText(std::max(shape.bands[0], 300.0) * 1.48);
    starts.push_back(s);
  }
  {
    StartSound s = with("tone with FM overtones", {kSectionTone, kSectionOvertones, kSectionNoise});
    s.p.comOMethod = 1;
    s.p.chkOTrack1 = s.p.chkOTrack2 = 1;
    s.p.txtOF1 = FrequencyBoxText(shape.f1);
    s.p.txtOF2 = FrequencyBoxText(shape.f1 * 1.5);
    s.p.sliOParam = 30;
    SetRow(s.envelopes, kEnvOvertoneA, shape.tone);
    SetRow(s.envelopes, kEnvOvertoneB, shape.tone);
    starts.push_back(s);
  }
  if (shape.upper) {
    for (const bool lowPass : {false, true}) {
      StartSound s = with(lowPass ? "tone, noise and upper band, low-pass" : "tone, noise and upper band",
                          {kSectionTone, kSectionNoise, kSectionBand1});
      s.p.MasterFilter = lowPass ? 1 : 0;
      s.p.txtNF = FrequencyBoxText(shape.upper->hz);
      s.p.sliNdF = kUpperBandWidth;
      SetRow(s.envelopes, kEnvBand1, shape.upperEnvelope);
      starts.push_back(s);
    }
  }
  if (shape.cycleSweep) {
    // A low tone's sweep and phase read cycle by cycle.
    StartSound s = with("low tone", {kSectionTone});
    s.p.txtTF1 = FrequencyBoxText(shape.cycleSweep->f1);
    s.p.txtTF2 = FrequencyBoxText(shape.cycleSweep->f2);
    s.p.sliTDroop = shape.cycleSweep->droop;
    s.p.txtTPhase = PhaseBoxText(shape.cyclePhase);
    starts.push_back(s);
  }
  if (shape.sidebands) {
    // Sine on sine: the first sidebands' amplitude over the carrier's is about half the index.
    const double index = std::clamp(2 * std::sqrt(shape.sidebands->strength), 0.2, 5.0);
    for (const bool tone : {false, true}) {
      StartSound s = tone ? with("tone and FM at the sidebands", {kSectionTone, kSectionOvertones})
                          : with("FM at the sidebands", {kSectionOvertones, kSectionNoise});
      s.p.comOMethod = 1;
      s.p.comOW1 = s.p.comOW2 = 0;
      s.p.txtOF1 = FrequencyBoxText(shape.sidebands->carrierHz);
      s.p.txtOF2 = FrequencyBoxText(shape.sidebands->spacingHz);
      s.p.sliOParam = static_cast<int>(std::lround(std::cbrt(index * 125000)));
      starts.push_back(s);
    }
  }
  if (shape.distortion) {
    // Equal groups of samples or a coarse grid come from the distortion alone: every start has it.
    for (StartSound& start : starts) WithDistortion(*shape.distortion, start.p);
  }
  return starts;
}

double Rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// Scales the levels of the sections so that the start is as loud as the target.
void MatchLoudness(StartSound& s, double targetRms, CandidateRenderer& renderer) {
  std::vector<float> samples;
  for (int round = 0; round < 2; ++round) {
    if (!renderer.Render(s.p, s.envelopes, samples)) return;
    const double rms = Rms(samples);
    if (rms <= 0) return;
    const double scale = std::sqrt(targetRms / rms);
    for (int i = 0; i < kLevelCount; ++i) {
      int& level = s.p.sliLev[static_cast<size_t>(i)];
      level = std::clamp(static_cast<int>(std::lround(level * scale)), 1, 181);
    }
  }
}

double LongestTime(const EnvelopeTable& envelopes) {
  double longest = 0;
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    const EnvelopeRow& row = envelopes.Row(e);
    const int end = EndMarkSlot(row);
    if (end > 0) longest = std::max(longest, row[static_cast<size_t>(end - 1)].time);
  }
  return longest;
}


// One local search (NLopt's subplex) of one structure from one start. Runs are independent of each
// other, so that they can run side by side and each gives the same result on any thread.
struct Run {
  SoundEncoding encoding;
  std::vector<double> x;      // the start, then the best point found
  double step = kScreenStep;  // first step of every variable, in [0, 1] units
  long long evaluations = 0;  // how many candidates the run may measure
  long long used = 0;         // how many it measured
  double best = Evaluator::kFailedRender;
  // Measured by the samples' squared difference instead of D: smooth where D, close to a sound
  // rendered from such values, is a narrow pit in a plain (16-bit rounding makes any other sound's
  // quiet parts differ), so that it leads to the tone's exact phase, sweep and level.
  const std::vector<float>* wave = nullptr;
};

// Squared difference of x from the target, over the longer of the two, relative to the target's energy.
double WaveformError(const std::vector<float>& target, const std::vector<float>& x) {
  double error = 0, energy = 0;
  for (size_t i = 0; i < std::max(target.size(), x.size()); ++i) {
    const double t = i < target.size() ? target[i] : 0.0;
    const double d = t - (i < x.size() ? x[i] : 0.0);
    error += d * d;
    energy += t * t;
  }
  return energy > 0 ? error / energy : error;
}

Run MakeRun(SoundEncoding encoding, double step) {
  Run run;
  run.encoding = std::move(encoding);
  run.x = run.encoding.Encode();
  run.step = step;
  return run;
}

Run FineRun(const Candidate& from, double timeLimit, double longestGap, double step) {
  SoundEncoding encoding = EncodeSound(from.p, from.envelopes, longestGap);
  encoding.timeLimit = timeLimit;
  return MakeRun(std::move(encoding), step);
}

// The sounds one discrete choice away: a section on or off, another wave, method, tracking or
// filter routing, and for the distortion each reduction of bits and of rate. The continuous search
// never changes these; the starts give only a few of their combinations.
std::vector<Candidate> DiscreteNeighbours(const Candidate& c) {
  std::vector<Candidate> out;
  const auto with = [&](auto change) {
    Candidate n = c;
    change(n.p);
    out.push_back(std::move(n));
  };
  const auto& on = c.p.chkOn;
  const int sounding =
      on[kSectionTone] + on[kSectionNoise] + on[kSectionOvertones] + on[kSectionBand1] + on[kSectionBand2];
  for (int section = kSectionTone; section <= kSectionBand2; ++section) {
    if (on[static_cast<size_t>(section)] == 1 && sounding == 1) continue;
    with([&](SoundParameters& p) { p.chkOn[static_cast<size_t>(section)] ^= 1; });
  }
  if (on[kSectionOvertones] == 1) {
    for (int wave = 0; wave < 5; ++wave) {
      if (wave != c.p.comOW1) with([&](SoundParameters& p) { p.comOW1 = wave; });
      if (wave != c.p.comOW2) with([&](SoundParameters& p) { p.comOW2 = wave; });
    }
    for (int method = 0; method < 3; ++method) {
      if (method != c.p.comOMethod) with([&](SoundParameters& p) { p.comOMethod = method; });
    }
    if (on[kSectionTone] == 1) {
      with([](SoundParameters& p) { p.chkOTrack1 ^= 1; });
      with([](SoundParameters& p) { p.chkOTrack2 ^= 1; });
    }
    with([](SoundParameters& p) { p.chkOFilter ^= 1; });
  }
  with([](SoundParameters& p) { p.MasterFilter ^= 1; });
  if (c.p.MasterFilter == 1) with([](SoundParameters& p) { p.chkHPF ^= 1; });
  if (on[kSectionDistortion] == 1) {
    with([](SoundParameters& p) { p.chkOn[kSectionDistortion] = 0; });
  } else {
    with([](SoundParameters& p) {
      p.chkOn[kSectionDistortion] = 1;
      p.sliDist = std::max(p.sliDist, 12);
    });
  }
  for (int step = 1; step < 8; ++step) {
    for (const bool bits : {true, false}) {
      if ((bits ? c.p.comDB : c.p.comDF) == step && on[kSectionDistortion] == 1) continue;
      with([&](SoundParameters& p) {
        p.chkOn[kSectionDistortion] = 1;
        (bits ? p.comDB : p.comDF) = step;
      });
    }
  }
  return out;
}

// The smallest change of a variable that changes the saved sound, in [0, 1] units at x: one slider
// step, a level, a sample of an envelope gap, a tenth of a degree, about a twentieth of a percent of
// a frequency.
double SmallestStep(const SoundVariable& v, double x) {
  const double span = v.high - v.low;
  if (span <= 0) return 1;
  switch (v.kind) {
    case SoundVariable::Kind::Integer:
      return 1 / span;
    case SoundVariable::Kind::Frequency:
      return std::log(1.0005) / span;
    case SoundVariable::Kind::Phase:
      return 0.1 / span;
    case SoundVariable::Kind::EnvelopeLevel:
      return 1 / span;
    case SoundVariable::Kind::EnvelopeGap: {
      const double gap = std::expm1(v.low + x * span);
      return (std::log1p(gap + 1) - std::log1p(gap)) / span;
    }
    case SoundVariable::Kind::EnvelopeScale:
    case SoundVariable::Kind::EnvelopeShape:
      break;
  }
  return 0.01;
}

class Search {
 public:
  Search(Evaluator& evaluator, const FitOptions& options, FitResult& result)
      : evaluator_(evaluator),
        options_(options),
        result_(result),
        jobs_(JobCount(options.jobs)),
        random_(options.seed) {}

  bool Cancelled() const { return options_.cancel != nullptr && options_.cancel->load(); }

  // Runs every run to its number of evaluations, as many at once as there are threads. Each measures
  // against target with the search's distance; d is D's own spectra, for the progress.
  void RunAll(std::vector<Run>& runs, const Spectra& target, const Spectra& d) {
    // The seed sets each run's first steps, and so the path it takes.
    for (Run& run : runs) run.step *= 0.75 + 0.5 * static_cast<double>(random_() >> 11) * 0x1.0p-53;
    std::atomic<size_t> next{0};
    const auto work = [&] {
      CandidateRenderer renderer;
      DistanceMeter meter;
      for (size_t i = next++; i < runs.size(); i = next++) RunOne(runs[i], target, renderer, meter);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min<int>(jobs_, static_cast<int>(runs.size())); ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    for (Run& run : runs) spent_ += run.used;
    OfferBestOf(runs, d);
  }

  void Offer(double distance, const Candidate& c) {
    if (distance >= result_.distance) return;
    result_.distance = distance;
    result_.p = c.p;
    result_.envelopes = c.envelopes;
    Progress(distance);
  }

  long long Spent() const { return spent_; }

  void SetToneRead(const ToneSweep& sweep, double phase) { toneRead_.emplace(sweep, phase); }

  // c, or the best of its discrete neighbours where that is nearer target, rounds times over.
  Candidate Probe(Candidate c, const Spectra& target, int rounds) {
    for (int round = 0; round < rounds && !Cancelled(); ++round) {
      std::vector<Candidate> batch = DiscreteNeighbours(c);
      if (toneRead_ && c.p.chkOn[kSectionTone] == 1) {
        // The low tone's sweep and phase as read cycle by cycle, which the search may have left.
        Candidate read = c;
        read.p.txtTF1 = FrequencyBoxText(toneRead_->first.f1);
        read.p.txtTF2 = FrequencyBoxText(toneRead_->first.f2);
        read.p.sliTDroop = toneRead_->first.droop;
        read.p.txtTPhase = PhaseBoxText(toneRead_->second);
        if (read.p != c.p) batch.push_back(std::move(read));
      }
      batch.push_back(c);
      evaluator_.SetTarget(target);
      const std::vector<double> distances = evaluator_.Measure(batch);
      const size_t best = static_cast<size_t>(std::min_element(distances.begin(), distances.end()) - distances.begin());
      if (best + 1 == batch.size()) break;
      c = batch[best];
    }
    return c;
  }

  // A pattern search on the saved values themselves: every variable one step up and one down, side
  // by side; the best move, or all good moves together, taken; steps grow where they help and shrink
  // to the smallest where they do not. D is steep close to the target, where the continuous search
  // sees only the plateaus of rounded values. Ends after evaluations, or where no smallest step helps.
  void Polish(const SoundEncoding& encoding, const Spectra& target, long long evaluations) {
    std::vector<double> x = encoding.Encode();
    const size_t n = x.size();
    if (n == 0) return;
    std::vector<double> multiple(n, kPolishFirstMultiple);
    Candidate current;
    encoding.Decode(x, current.p, current.envelopes);
    evaluator_.SetTarget(target);
    double best = evaluator_.Measure({current}).front();
    long long used = 1;
    while (used + static_cast<long long>(2 * n) + 1 <= evaluations && !Cancelled()) {
      std::vector<Candidate> batch;
      std::vector<std::pair<size_t, double>> moves;  // variable, new value
      for (size_t i = 0; i < n; ++i) {
        const double step = multiple[i] * SmallestStep(encoding.variables[i], x[i]);
        for (const double value : {x[i] + step, x[i] - step}) {
          if (value < 0 || value > 1) continue;
          std::vector<double> y = x;
          y[i] = value;
          Candidate c;
          encoding.Decode(y, c.p, c.envelopes);
          batch.push_back(std::move(c));
          moves.emplace_back(i, value);
        }
      }
      const std::vector<double> distances = evaluator_.Measure(batch);
      used += static_cast<long long>(batch.size());
      // The better direction of each variable that improves.
      std::vector<double> gain(n, 0.0), to(n, 0.0);
      size_t bestMove = moves.size();
      for (size_t m = 0; m < moves.size(); ++m) {
        const size_t i = moves[m].first;
        if (best - distances[m] > gain[i]) {
          gain[i] = best - distances[m];
          to[i] = moves[m].second;
        }
        if (distances[m] < best && (bestMove == moves.size() || distances[m] < distances[bestMove])) bestMove = m;
      }
      if (bestMove == moves.size()) {
        if (std::all_of(multiple.begin(), multiple.end(), [](double m) { return m <= 1; })) break;
        for (double& m : multiple) m = std::max(1.0, m / 2);
        continue;
      }
      std::vector<double> together = x;
      size_t improving = 0;
      for (size_t i = 0; i < n; ++i) {
        if (gain[i] > 0) {
          together[i] = to[i];
          ++improving;
        }
      }
      std::vector<double> next = x;
      next[moves[bestMove].first] = moves[bestMove].second;
      double nextDistance = distances[bestMove];
      Candidate chosen = batch[bestMove];
      if (improving > 1 && used < evaluations) {
        Candidate c;
        encoding.Decode(together, c.p, c.envelopes);
        const double d = evaluator_.Measure({c}).front();
        ++used;
        if (d < nextDistance) {
          next = together;
          nextDistance = d;
          chosen = c;
        }
      }
      x = next;
      best = nextDistance;
      Offer(best, chosen);
      for (size_t i = 0; i < n; ++i) {
        multiple[i] = gain[i] > 0 ? std::min(kPolishLargestMultiple, multiple[i] * 2) : std::max(1.0, multiple[i] / 2);
      }
    }
  }

 private:
  struct Objective {
    Search* search;
    Run* run;
    const Spectra* target;
    CandidateRenderer* renderer;
    DistanceMeter* meter;
    std::vector<float> samples;
  };

  static double Cost(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data) {
    auto& o = *static_cast<Objective*>(data);
    if (o.search->Cancelled()) throw nlopt::forced_stop();
    ++o.run->used;
    Candidate c;
    o.run->encoding.Decode(x, c.p, c.envelopes);
    double d = Evaluator::kFailedRender;
    if (o.renderer->Render(c.p, c.envelopes, o.samples)) {
      d = o.run->wave != nullptr ? WaveformError(*o.run->wave, o.samples)
                                 : o.meter->SearchDistance(*o.target, o.samples.data(), o.samples.size());
    }
    if (d < o.run->best) {
      o.run->best = d;
      o.run->x = x;
      if (o.target->floor == kDistanceFloor && o.run->wave == nullptr) o.search->Progress(d);
    }
    return d;
  }

  void RunOne(Run& run, const Spectra& target, CandidateRenderer& renderer, DistanceMeter& meter) {
    const size_t n = run.x.size();
    if (n == 0 || run.evaluations <= 0 || Cancelled()) return;
    for (double& v : run.x) v = std::clamp(v, 0.0, 1.0);
    run.best = Evaluator::kFailedRender;
    nlopt::opt opt(nlopt::LN_SBPLX, static_cast<unsigned>(n));
    opt.set_lower_bounds(std::vector<double>(n, 0.0));
    opt.set_upper_bounds(std::vector<double>(n, 1.0));
    Objective objective{this, &run, &target, &renderer, &meter, {}};
    opt.set_min_objective(Cost, &objective);
    opt.set_maxeval(static_cast<int>(std::min<long long>(run.evaluations, 1000000000)));
    opt.set_initial_step(run.step);
    std::vector<double> x = run.x;
    double value = 0;
    try {
      opt.optimize(x, value);
    } catch (const std::exception&) {
      // Stopped (cancelled) or failed: the best point so far stands.
    }
  }

  // The best sound of each run, measured with D, as results, in the runs' order.
  void OfferBestOf(const std::vector<Run>& runs, const Spectra& d) {
    if (Cancelled()) return;
    std::vector<Candidate> batch(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) runs[i].encoding.Decode(runs[i].x, batch[i].p, batch[i].envelopes);
    evaluator_.SetTarget(d);
    const std::vector<double> distances = evaluator_.Measure(batch);
    for (size_t i = 0; i < runs.size(); ++i) Offer(distances[i], batch[i]);
  }

  // The best distance so far, from any thread; only improvements are reported.
  void Progress(double distance) {
    std::lock_guard lock(progressMutex_);
    if (distance >= reported_) return;
    reported_ = distance;
    if (options_.progress) options_.progress(distance);
  }

  Evaluator& evaluator_;
  const FitOptions& options_;
  FitResult& result_;
  int jobs_;
  long long spent_ = 0;
  std::mt19937_64 random_;
  std::mutex progressMutex_;
  double reported_ = 1e300;
  std::optional<std::pair<ToneSweep, double>> toneRead_;
};

std::vector<std::pair<std::string, Candidate>> PresetSounds() {
  std::vector<std::pair<std::string, Candidate>> presets;
  presets.emplace_back("start-up sound", StartUpSound());
  for (const FactoryPreset& preset : FactoryPresets()) {
    Candidate c = StartUpSound();
    if (LoadSoundText(preset.bytes, c.p, c.envelopes)) presets.emplace_back(std::string(preset.name), c);
  }
  return presets;
}

std::vector<PresetChoice> Rank(Evaluator& evaluator) {
  const auto presets = PresetSounds();
  std::vector<Candidate> batch;
  for (const auto& [name, c] : presets) batch.push_back(c);
  const std::vector<double> distances = evaluator.Measure(batch, false);
  std::vector<PresetChoice> ranked;
  for (size_t i = 0; i < presets.size(); ++i) {
    ranked.push_back({presets[i].second.p, presets[i].second.envelopes, distances[i], presets[i].first});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const PresetChoice& a, const PresetChoice& b) { return a.distance < b.distance; });
  return ranked;
}

}  // namespace

long long CandidateBudget(double seconds, size_t length) {
  const double cost = std::max(static_cast<double>(length) / kFitSampleRate, kShortestCostSeconds);
  return std::max(1LL, static_cast<long long>(std::llround(seconds * kCandidatesPerSecondAtOneSecond / cost)));
}

std::vector<PresetChoice> RankPresets(const std::vector<float>& target, int jobs) {
  DistanceMeter meter;
  const Spectra spectra = meter.Analyse(target.data(), target.size());
  Evaluator evaluator(spectra, jobs);
  return Rank(evaluator);
}

FitResult FitSound(const std::vector<float>& target, const FitOptions& options) {
  RemoveStaleCandidateFolders();
  FitResult result;
  result.distance = Evaluator::kFailedRender + 1;
  DistanceMeter meter;
  const Spectra spectra = meter.Analyse(target.data(), target.size());
  Evaluator evaluator(spectra, options.jobs);
  Search search(evaluator, options, result);
  const long long budget = CandidateBudget(options.seconds, target.size());

  const std::vector<PresetChoice> presets = Rank(evaluator);
  result.presetDistance = presets.front().distance;
  result.presetName = presets.front().name;
  // The search compares candidates over the target's own frames; the presets in full, as the result.
  {
    std::vector<Candidate> batch;
    for (const PresetChoice& preset : presets) batch.push_back({preset.p, preset.envelopes});
    const std::vector<double> distances = evaluator.Measure(batch);
    for (size_t i = 0; i < batch.size(); ++i) search.Offer(distances[i], batch[i]);
  }

  std::vector<StartSound> starts;
  bool lowTone = false;
  if (options.from) {
    starts.push_back({"start sound", options.from->first, options.from->second, kPresetStep});
  } else {
    const Shape shape = Analyse(spectra, target);
    lowTone = shape.cycleSweep.has_value();
    if (lowTone) search.SetToneRead(*shape.cycleSweep, shape.cyclePhase);
    starts = AnalysisStarts(shape);
    for (size_t i = 0; i < 2 && i < presets.size(); ++i) {
      starts.push_back({presets[i].name, presets[i].p, presets[i].envelopes, kPresetStep});
    }
  }

  CandidateRenderer renderer;
  const double targetRms = Rms(target);
  const double longestGap = std::max(static_cast<double>(target.size()), 4410.0);
  std::vector<Run> runs;
  for (StartSound& start : starts) {
    NormaliseSound(start.p, start.envelopes);
    if (!options.from) MatchLoudness(start, targetRms, renderer);
    SoundEncoding encoding = EncodeSound(start.p, start.envelopes, longestGap, true);
    encoding.timeLimit = std::max(static_cast<double>(target.size()), LongestTime(start.envelopes));
    runs.push_back(MakeRun(std::move(encoding), start.step));
  }

  // The starts themselves, measured with D.
  if (!search.Cancelled()) {
    std::vector<Candidate> batch(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) runs[i].encoding.Decode(runs[i].x, batch[i].p, batch[i].envelopes);
    const std::vector<double> distances = evaluator.Measure(batch);
    for (size_t i = 0; i < runs.size(); ++i) search.Offer(distances[i], batch[i]);
  }

  // Coarse and fine search with a higher floor: the quiet parts' noise, which no sound but the
  // target itself matches, would otherwise hide where the better sounds lie.
  const Spectra coarseSpectra = meter.Analyse(target.data(), target.size(), kCoarseFloor);
  const Spectra fineSpectra = meter.Analyse(target.data(), target.size(), kFineFloor);
  const auto share = [&](double part, size_t count) {
    return std::max(1LL, static_cast<long long>(part * static_cast<double>(budget)) /
                             static_cast<long long>(std::max<size_t>(count, 1)));
  };
  for (Run& run : runs) run.evaluations = share(kScreenShare, runs.size());
  const std::vector<Run> unscreened = runs;
  search.RunAll(runs, coarseSpectra, spectra);
  std::vector<size_t> order(runs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const auto rank = [&] {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return runs[a].best < runs[b].best; });
  };
  rank();
  if (!search.Cancelled()) {
    std::vector<Run> again;
    const size_t redrawn = std::min(kRedrawn, order.size());
    for (size_t k = 0; k < redrawn; ++k) {
      again.push_back(unscreened[order[k]]);
      again.back().evaluations = share(kRedrawShare, redrawn);
    }
    search.RunAll(again, coarseSpectra, spectra);
    for (size_t k = 0; k < redrawn; ++k) {
      Run& first = runs[order[k]];
      if (again[k].best < first.best) first = std::move(again[k]);
    }
    rank();
  }

  // The best structures again, every envelope point free, from where the coarse search got.
  if (order.size() > kFollowed) order.resize(kFollowed);
  std::vector<Run> fine;
  for (size_t i : order) {
    Candidate c;
    runs[i].encoding.Decode(runs[i].x, c.p, c.envelopes);
    // Its discrete neighbours first: a wave or a method the start did not guess changes the most.
    c = search.Probe(c, fineSpectra, kScreenProbeRounds);
    fine.push_back(FineRun(c, runs[i].encoding.timeLimit, longestGap, kFineStep));
    fine.back().evaluations = share(kFollowShare, order.size());
  }
  search.RunAll(fine, fineSpectra, spectra);

  // Local refinement of the best sound, every section on its own (side by side), with D itself: a
  // tone's sweep or an envelope's points are found far sooner alone than among all the other values.
  const double timeLimit = fine.empty() ? 0 : fine.front().encoding.timeLimit;
  const auto encodeBest = [&] {
    SoundEncoding whole = EncodeSound(result.p, result.envelopes, longestGap);
    whole.timeLimit = timeLimit;
    return whole;
  };
  const auto refineRound = [&](long long evaluations) {
    const SoundEncoding whole = encodeBest();
    std::vector<int> sections;
    for (const SoundVariable& v : whole.variables) {
      if (std::find(sections.begin(), sections.end(), whole.SectionOf(v)) == sections.end()) {
        sections.push_back(whole.SectionOf(v));
      }
    }
    const std::vector<double> x = whole.Encode();
    std::vector<Run> parts;
    for (int section : sections) {
      parts.push_back(MakeRun(whole.SectionPart(x, section), kRefineStep));
      parts.back().evaluations = std::max(1LL, evaluations / static_cast<long long>(sections.size()));
    }
    search.RunAll(parts, spectra, spectra);
    // The sections' best values together, which may be better still than each alone.
    std::vector<double> together = x;
    for (size_t k = 0; k < parts.size(); ++k) whole.SetSection(together, sections[k], parts[k].x);
    Candidate both;
    whole.Decode(together, both.p, both.envelopes);
    evaluator.SetTarget(spectra);
    search.Offer(evaluator.Measure({both}).front(), both);
  };
  long long gridUsed = 0;
  const auto remaining = [&] { return budget - evaluator.Measured() - search.Spent() - gridUsed; };
  const auto going = [&] { return !fine.empty() && !search.Cancelled(); };
  for (int round = 0; round < kRefineRounds && going(); ++round) {
    refineRound(static_cast<long long>(kRefineShare / kRefineRounds * static_cast<double>(budget)));
  }
  if (going()) {
    const Candidate probed = search.Probe({result.p, result.envelopes}, spectra, kProbeRounds);
    evaluator.SetTarget(spectra);
    const double before = result.distance;
    search.Offer(evaluator.Measure({probed}).front(), probed);
    // A section just switched on still has the values it began with.
    if (result.distance < before && going()) {
      refineRound(static_cast<long long>(kProbeRefineShare * static_cast<double>(budget)));
    }
  }
  if (lowTone && going()) {
    std::vector<Run> wave;
    wave.push_back(FineRun({result.p, result.envelopes}, timeLimit, longestGap, kRefineStep));
    wave.back().wave = &target;
    wave.back().evaluations = share(kWaveShare, 1);
    search.RunAll(wave, spectra, spectra);
  }
  if (going()) {
    const auto grid = SearchSavedGrid({result.p, result.envelopes}, target, share(kGridShare, 1),
                                      JobCount(options.jobs), options.cancel);
    if (grid) {
      gridUsed = grid->used;
      evaluator.SetTarget(spectra);
      search.Offer(evaluator.Measure({grid->best}).front(), grid->best);
    }
  }
  // The polish takes what is left, and ends early where no smallest step improves; from there a
  // refinement may lead on, and a polish after it, while enough is left.
  std::vector<Candidate> checkpoints;
  const auto checkpoint = [&] { checkpoints.push_back({result.p, result.envelopes}); };
  if (going()) search.Polish(encodeBest(), spectra, std::max(1LL, remaining()));
  for (int round = 0; round < kLaterRounds && going() &&
                      static_cast<double>(remaining()) >= kLaterShare * static_cast<double>(budget);
       ++round) {
    checkpoint();
    const double before = result.distance;
    refineRound(remaining() / 2);
    search.Polish(encodeBest(), spectra, std::max(1LL, remaining()));
    if (result.distance >= before) break;
  }
  checkpoint();
  result.candidates = evaluator.Measured() + search.Spent() + gridUsed;
  result.cancelled = search.Cancelled();
  // Chosen by the search's distance, which prefers a shorter sound to a longer one as near, and
  // reported as D is defined: of the best sounds before and after each later round, the nearest by D.
  evaluator.SetTarget(spectra);
  const std::vector<double> distances = evaluator.Measure(checkpoints, false);
  const size_t nearest =
      static_cast<size_t>(std::min_element(distances.begin(), distances.end()) - distances.begin());
  result.p = checkpoints[nearest].p;
  result.envelopes = checkpoints[nearest].envelopes;
  result.distance = distances[nearest];
  return result;
}

}  // namespace boomforge

namespace boomforge {

std::string DistanceText(double distance) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", distance);
  return text;
}

std::string FitComment(const std::string& targetPath, double distance) {
  const size_t slash = targetPath.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
  return "Fitted to " + name + ", distance " + DistanceText(distance);
}

}  // namespace boomforge
