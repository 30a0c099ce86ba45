// SPDX-License-Identifier: MIT
#include "fit/analysis_starts.h"

#include <algorithm>
#include <cmath>

#include "fit/sound_encoding.h"

namespace boomforge {
namespace {

// An upper band is wide: it fills the spectrum's fall above the tone's region rather than a peak.
constexpr int kUpperBandWidth = 70;

// Points beyond kMaxEnvelopePoints are dropped, and the end mark goes into the slot after the last
// one copied, so a row needs one slot more than that maximum. Slots after the mark keep their old
// values.
void SetRow(EnvelopeTable& table, int e, const std::vector<EnvelopePoint>& points) {
  EnvelopeRow& row = table.Row(e);
  const size_t count = std::min(points.size(), static_cast<size_t>(kMaxEnvelopePoints));
  for (size_t k = 0; k < count; ++k) row[k] = points[k];
  row[count] = {kEndMark, 0};
}

// Each limit belongs to the class above it: 999 Hz gives -60, 1000 Hz gives -20. The brighter the
// sound, the higher the slope.
int SlopeForCentroid(double hz) {
  if (hz < 1000) return -60;
  if (hz < 3000) return -20;
  if (hz < 6000) return 20;
  return 60;
}

}  // namespace

Candidate StartUpSound() {
  Candidate c;
  SetStartupEnvelopes(c.envelopes);
  return c;
}

// The structures tried: which sections are on and their discrete choices, filled from the analysis.
std::vector<StartSound> AnalysisStarts(const Shape& shape) {
  // All six sections are off here, so a start has on exactly those that its call to the lambda
  // below lists.
  const Candidate blank = [] {
    Candidate c = StartUpSound();
    c.p.chkOn = {0, 0, 0, 0, 0, 0};
    return c;
  }();
  // Builds one start from the blank sound. It fills in frequencies, levels and envelopes for
  // sections that stay off too, so switching one on later begins from analysed values. The blocks
  // further down override single fields afterwards.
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
    // A tone share of 0.64 gives levels 160 * 0.8 = 128 and 160 * 0.6 = 96, whose squares stand at
    // 0.64 to 0.36. The share must lie in 0..1, or a square root gets a negative number. A share
    // of 0 still gives level 1.
    const int noiseLevel = std::clamp(static_cast<int>(std::lround(160 * std::sqrt(1 - shape.toneShare))), 1, 181);
    s.p.sliLev = {toneLevel, noiseLevel, toneLevel, noiseLevel, noiseLevel};
    // A single section has no share to divide, so it takes a fixed level and, below, the envelope
    // of the whole sound instead of the tone or noise part.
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
    // Replaces the falling filter envelope from the lambda with a flat one, so the high-pass stays
    // put for the whole sound.
    SetRow(s.envelopes, kEnvFilter, {{0, 40}, {shape.length, 40}});
    starts.push_back(s);
  }
  {
    StartSound s = with("metal", {kSectionOvertones, kSectionNoise});
    s.p.comOMethod = 2;
    s.p.comOW1 = s.p.comOW2 = 4;
    // The 300 Hz floor applies before the second frequency is derived, so the ratio of 1.48 holds:
    // a band at 200 Hz gives 300 and 444.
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
    // The overtones follow the tone's envelope here, not the whole sound's that the lambda set.
    SetRow(s.envelopes, kEnvOvertoneA, shape.tone);
    SetRow(s.envelopes, kEnvOvertoneB, shape.tone);
    starts.push_back(s);
  }
  if (shape.upper) {
    // Both passes give the same sound except for the name and MasterFilter, so screening can
    // compare it with and without the filter.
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
    // The cycle readings replace the general f1, f2 and droop that the lambda filled in.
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
      // The index goes onto the slider's cubic scale: a strength of 0.25 gives index 2 * 0.5 = 1,
      // and the cube root of 125000 is 50. The clamp to 0.2..5 keeps the slider within 29..85.
      s.p.sliOParam = static_cast<int>(std::lround(std::cbrt(index * 125000)));
      starts.push_back(s);
    }
  }
  // This must stay after the last push_back, since a start added later would miss the distortion.
  if (shape.distortion) {
    // Equal groups of samples or a coarse grid come from the distortion alone: every start has it.
    for (StartSound& start : starts) WithDistortion(*shape.distortion, start.p);
  }
  return starts;
}

// An empty sound gives 0 instead of a division by zero. The sum is kept in double so that long
// sounds don't lose small samples to rounding.
double Rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// Scales the levels of the sections so that the start is as loud as the target.
void MatchLoudness(StartSound& s, double targetRms, CandidateRenderer& renderer) {
  std::vector<float> samples;
  // Gain is the level squared, so levels scale by the square root of the loudness ratio: a target
  // four times as loud doubles them, 64 to 128. The second round renders again to correct what
  // rounding, clamping and non-linear stages left over.
  for (int round = 0; round < 2; ++round) {
    // A failed or silent render ends the matching and keeps the levels reached so far.
    if (!renderer.Render(s.p, s.envelopes, samples)) return;
    const double rms = Rms(samples);
    if (rms <= 0) return;
    const double scale = std::sqrt(targetRms / rms);
    // All levels get the same factor, those of silent sections too, so their proportions hold
    // except where rounding or the clamp to 1..181 steps in.
    for (int i = 0; i < kLevelCount; ++i) {
      int& level = s.p.sliLev[static_cast<size_t>(i)];
      level = std::clamp(static_cast<int>(std::lround(level * scale)), 1, 181);
    }
  }
}

// Envelope rows count from 1. Only the point before each end mark is read, which relies on points
// being in time order. Rows without points are passed over, and with none at all the result is 0.
double LongestTime(const EnvelopeTable& envelopes) {
  double longest = 0;
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    const EnvelopeRow& row = envelopes.Row(e);
    const int end = EndMarkSlot(row);
    if (end > 0) longest = std::max(longest, row[static_cast<size_t>(end - 1)].time);
  }
  return longest;
}

}  // namespace boomforge
