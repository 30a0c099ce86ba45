// SPDX-License-Identifier: MIT
#include "fit/overtone_read.h"

#include <algorithm>
#include <cmath>

#include "fit/candidate_render.h"
#include "fit/sound_encoding.h"
#include "fit/structure_starts.h"
#include "synth/overtones.h"

namespace boomforge {
namespace {

constexpr double kBinHz = 44100.0 / 2048;  // of the 2048-point frames the peaks are read from
constexpr double kMatchHz = 0.6 * kBinHz;
constexpr double kNyquistHz = 22050;
constexpr size_t kPeaksUsed = 24;
constexpr size_t kCarriersTried = 4;
constexpr double kLowestHz = 20;
// Power of the third harmonic over the first: a square's 1/9, a triangle's 1/81; of the second: a
// saw's 1/4, a sine squared's 1/25. Each wave from the nearer (as a log ratio).
constexpr double kSquareOrTriangle = 1 / 27.0;
constexpr double kSawOrSineSquared = 1 / 10.0;
// Sidebands of orders 1 to 3 about every harmonic, or the modulator's own first multiples, explain
// a peak; a modulator is kept where it explains kLeastExplained of them.
constexpr int kSidebandOrders = 3;
constexpr size_t kSidebandSources = 8;  // the strongest unexplained peaks a modulator is read from
constexpr int kSourceHarmonics = 3;
constexpr size_t kLeastExplained = 3;
constexpr int kOwnHarmonics = 5;
// A modulation's sidebands grow against their harmonic with the harmonic's number (as tan(k x depth)),
// a ring's stay the same: the power ratio of the third harmonic's over the first's is 9 for a
// modulation (4 for the second harmonic's), 1 for a ring; each from the nearer.
constexpr double kModulationGrowthOdd = 3, kModulationGrowthAll = 2;
// The first harmonic's amplitude of each wave, at amplitude 1: a sine, a sine squared, a triangle, a
// saw, a square.
constexpr double kPi = 3.14159265358979;
constexpr double kFirstHarmonic[] = {1, 4 / (3 * kPi), 8 / (kPi * kPi), 2 / kPi, 4 / kPi};
constexpr int kAddedParam = 50;  // the two waves added evenly
constexpr int kBandWidth = 30;

// The strongest power of a peak within reach of hz, or 0.
double PowerAt(const std::vector<std::pair<double, double>>& peaks, double hz) {
  double found = 0;
  for (const auto& [f, power] : peaks) {
    if (std::fabs(f - hz) <= kMatchHz) found = std::max(found, power);
  }
  return found;
}

bool OddOnly(int wave) { return wave == kWaveSquare || wave == kWaveTri; }

// The harmonics of the series below the Nyquist frequency.
std::vector<double> Harmonics(const HarmonicSeries& series) {
  std::vector<double> out;
  for (int k = 1; k * series.hz < kNyquistHz; k += OddOnly(series.wave) ? 2 : 1) out.push_back(k * series.hz);
  return out;
}

bool Near(const std::vector<double>& lines, double hz) {
  return std::any_of(lines.begin(), lines.end(), [&](double line) { return std::fabs(line - hz) <= kMatchHz; });
}

// The partials a modulator at hz gives the series: its sidebands about each harmonic, mirrored below
// 0 Hz; or, added, its own multiples.
std::vector<double> SidebandLines(const std::vector<double>& harmonics, double hz) {
  std::vector<double> lines;
  for (int j = 1; j <= kSidebandOrders; ++j) {
    for (const double h : harmonics) {
      lines.push_back(h + j * hz);
      lines.push_back(std::fabs(h - j * hz));
    }
  }
  return lines;
}

std::vector<double> OwnLines(double hz) {
  std::vector<double> lines;
  for (int j = 1; j <= kOwnHarmonics && j * hz < kNyquistHz; ++j) lines.push_back(j * hz);
  return lines;
}

}  // namespace

std::optional<HarmonicSeries> FindHarmonicSeries(const std::vector<std::pair<double, double>>& peaks) {
  for (size_t c = 0; c < std::min(kCarriersTried, peaks.size()); ++c) {
    const auto [hz, first] = peaks[c];
    if (hz < kLowestHz || 5 * hz >= kNyquistHz) continue;
    const double second = PowerAt(peaks, 2 * hz), third = PowerAt(peaks, 3 * hz);
    const double fourth = PowerAt(peaks, 4 * hz), fifth = PowerAt(peaks, 5 * hz);
    if (third <= 0 || third >= first) continue;
    if (second <= 0 && fourth <= 0 && fifth > 0) {
      return HarmonicSeries{hz, third >= kSquareOrTriangle * first ? kWaveSquare : kWaveTri};
    }
    if (second > 0 && second < first && fourth > 0) {
      return HarmonicSeries{hz, second >= kSawOrSineSquared * first ? kWaveSaw : kWaveSineSquared};
    }
  }
  return std::nullopt;
}

std::optional<double> StrongestModulator(const std::vector<std::pair<double, double>>& peaks,
                                         const HarmonicSeries& series) {
  const std::vector<double> harmonics = Harmonics(series);
  std::vector<std::pair<double, double>> left;  // the peaks the series does not explain
  for (const auto& peak : peaks) {
    if (!Near(harmonics, peak.first)) left.push_back(peak);
  }
  std::vector<double> tried;
  for (size_t u = 0; u < std::min(kSidebandSources, left.size()); ++u) {
    const double hz = left[u].first;
    tried.push_back(hz);
    for (int k = 0; k < kSourceHarmonics && k < static_cast<int>(harmonics.size()); ++k) {
      tried.push_back(std::fabs(hz - harmonics[static_cast<size_t>(k)]));
      tried.push_back(hz + harmonics[static_cast<size_t>(k)]);
    }
  }
  // Of the modulators that explain enough peaks, the one whose nearest partials are the strongest:
  // the sidebands about the first harmonic, which every other modulator explaining the same peaks
  // (the carrier's multiples apart) sets about a higher one; or, added, its own first partial.
  struct Scored {
    double hz;
    double power;
  };
  std::vector<Scored> scored;
  std::vector<double> seen;
  const auto count = [&](const std::vector<double>& lines) {
    return static_cast<size_t>(std::count_if(left.begin(), left.end(), [&](const auto& peak) { return Near(lines, peak.first); }));
  };
  for (const double hz : tried) {
    if (hz < kLowestHz || hz >= kNyquistHz || Near(seen, hz)) continue;
    seen.push_back(hz);
    const size_t sidebands = count(SidebandLines(harmonics, hz)), own = count(OwnLines(hz));
    if (std::max(sidebands, own) < kLeastExplained) continue;
    const double above = PowerAt(left, series.hz + hz), below = PowerAt(left, std::fabs(series.hz - hz));
    // A harmonic's two sidebands of one order are about as strong (as a modulation or a ring makes
    // them); the two nearest partials of another modulator belong to two harmonics.
    const double power = sidebands >= own ? (above + below) * std::min(above, below) / std::max({above, below, 1e-300})
                                          : PowerAt(left, hz);
    if (power > 0) scored.push_back({hz, power});
  }
  if (scored.empty()) return std::nullopt;
  // The first of the strongest, in the order tried.
  return std::max_element(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
           return a.power < b.power;
         })->hz;
}

OvertoneModulation ReadModulation(const std::vector<std::pair<double, double>>& peaks, const HarmonicSeries& series,
                                  double modulatorHz) {
  const bool odd = OddOnly(series.wave);
  // The power of the sidebands of order j about harmonic k, on both sides (mirrored below 0 Hz).
  const auto sidebands = [&](int k, int j) {
    return PowerAt(peaks, k * series.hz + j * modulatorHz) + PowerAt(peaks, std::fabs(k * series.hz - j * modulatorHz));
  };
  const int k = odd ? 3 : 2;
  const double first = sidebands(1, 1), higher = sidebands(k, 1);
  OvertoneModulation read;
  if (first <= 0 && higher <= 0) {
    // No sidebands: the two waves added, the second's from its own harmonics.
    read.method = kMethodAdd;
    std::vector<std::pair<double, double>> own;
    for (int j = 1; j <= kOwnHarmonics; ++j) own.emplace_back(j * modulatorHz, PowerAt(peaks, j * modulatorHz));
    const std::optional<HarmonicSeries> second = own.front().second > 0 ? FindHarmonicSeries(own) : std::nullopt;
    read.wave = second ? second->wave : kWaveSine;
    read.param = kAddedParam;
    return read;
  }
  const double harmonic1 = PowerAt(peaks, series.hz), harmonicK = PowerAt(peaks, k * series.hz);
  const double growth = first > 0 && harmonicK > 0 ? (higher / harmonicK) / (first / harmonic1) : 0;
  const double threshold = odd ? kModulationGrowthOdd : kModulationGrowthAll;
  read.method = growth >= threshold || (first <= 0 && higher > 0) ? kMethodFreqMod : kMethodRingMod;
  // The modulator's wave from its own orders of sidebands about the first harmonic.
  const double reference = first > 0 ? first : higher;
  const double second = sidebands(1, 2), third = sidebands(1, 3);
  if (second > 0) {
    read.wave = second >= kSawOrSineSquared * reference ? kWaveSaw : kWaveSineSquared;
  } else if (third > 0) {
    read.wave = third >= kSquareOrTriangle * reference ? kWaveSquare : kWaveTri;
  } else {
    read.wave = kWaveSine;
  }
  // The depth from the first sidebands' amplitude over their harmonic's, each side half the
  // modulator's first harmonic: tan(m) times it for a modulation, m / 8 / (1 - m / 8) for a ring.
  const double ratio = first > 0 ? std::sqrt(first / 2 / harmonic1) : std::sqrt(higher / 2 / harmonicK);
  const double y = 2 * ratio / kFirstHarmonic[read.wave];
  const double m = read.method == kMethodFreqMod ? std::atan(y) : 8 * y / (1 + y);
  read.param = std::clamp(static_cast<int>(std::lround(std::cbrt(m * 125000))), 1, 100);
  return read;
}

std::optional<StartSound> OvertonesAtThePeaks(const Spectra& s, const Shape& shape, double targetRms) {
  std::vector<std::pair<double, double>> peaks = SpectrumPeaks(s, kLowestHz);
  if (peaks.size() > kPeaksUsed) peaks.resize(kPeaksUsed);
  const std::optional<HarmonicSeries> series = FindHarmonicSeries(peaks);
  if (!series) return std::nullopt;
  const std::optional<double> modulator = StrongestModulator(peaks, *series);
  if (!modulator) return std::nullopt;

  const Candidate blank = StartUpSound();
  StartSound start{"overtones at the partials", blank.p, blank.envelopes};
  SoundParameters& p = start.p;
  p.chkOn = {0, 0, 1, 1, 0, 0};
  p.MasterFilter = 1;
  p.chkHPF = 0;
  p.comOW1 = series->wave;
  p.txtOF1 = FrequencyBoxText(series->hz);
  p.chkOTrack1 = p.chkOTrack2 = 0;
  p.chkOFilter = 0;
  p.txtNF = FrequencyBoxText(shape.bands[0]);
  p.sliNdF = kBandWidth;
  const int toneLevel = std::clamp(static_cast<int>(std::lround(160 * std::sqrt(shape.toneShare))), 1, 181);
  const int noiseLevel = std::clamp(static_cast<int>(std::lround(160 * std::sqrt(1 - shape.toneShare))), 1, 181);
  p.sliLev[kSectionOvertones] = toneLevel;
  p.sliLev[kSectionBand1] = noiseLevel;
  const auto setRow = [&](int e, const std::vector<EnvelopePoint>& points) {
    EnvelopeRow& row = start.envelopes.Row(e);
    const size_t count = std::min(points.size(), static_cast<size_t>(kMaxEnvelopePoints));
    for (size_t k = 0; k < count; ++k) row[k] = points[k];
    row[count] = {kEndMark, 0};
  };
  setRow(kEnvOvertoneA, shape.whole);
  setRow(kEnvOvertoneB, shape.whole);
  setRow(kEnvBand1, shape.noise);
  setRow(kEnvFilter, {{0, 70}, {shape.length / 2, 55}, {shape.length, 40}});

  CandidateRenderer renderer;
  DistanceMeter meter;
  std::vector<float> samples;
  // Each trial as loud as the target, then measured.
  const auto measure = [&](StartSound& trial) {
    NormaliseSound(trial.p, trial.envelopes);
    MatchLoudness(trial, targetRms, renderer);
    if (!renderer.Render(trial.p, trial.envelopes, samples)) return 1e300;
    return meter.SearchDistance(s, samples.data(), samples.size());
  };
  StartSound best = start;
  double bestDistance = 1e300;
  const auto keepNearer = [&](StartSound trial) {
    const double d = measure(trial);
    if (d < bestDistance) {
      best = std::move(trial);
      bestDistance = d;
    }
  };
  // The modulator, its method, wave and depth as read: D at the start's rough envelopes tells
  // them apart less well than the partials do.
  p.txtOF2 = FrequencyBoxText(*modulator);
  const OvertoneModulation modulation = ReadModulation(peaks, *series, *modulator);
  p.comOMethod = modulation.method;
  p.comOW2 = modulation.wave;
  p.sliOParam = modulation.param;
  keepNearer(start);
  if (bestDistance >= 1e300) return std::nullopt;
  // The band and the filter, each kept where the start is nearer without it.
  for (const bool band : {false, true}) {
    StartSound trial = best;
    (band ? trial.p.chkOn[kSectionBand1] : trial.p.MasterFilter) = 0;
    keepNearer(trial);
  }
  return best;
}

void AddOvertonesAtThePeaks(std::vector<StartSound>& starts, const Spectra& s, const Shape& shape, double targetRms) {
  std::optional<StartSound> read = OvertonesAtThePeaks(s, shape, targetRms);
  if (!read) return;
  read->apart = true;
  starts.push_back(std::move(*read));
}

}  // namespace boomforge
