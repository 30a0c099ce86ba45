// SPDX-License-Identifier: MIT
#include "fit/saved_grid.h"

#include <nlopt.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

#include "fit/audio_input.h"
#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "fit/pitch_track.h"
#include "fit/sound_encoding.h"
#include "synth/engine_constants.h"
#include "synth/envelope_eval.h"
#include "synth/filter.h"
#include "synth/frequency_text.h"
#include "synth/overtones.h"

namespace boomforge {
namespace {

// Where start's samples differ from the target's by more than this share of its energy, they are
// another sound's, and a nearer one is not found through them.
constexpr double kNearEnough = 0.3;
// The search goes on from the solve only once it is this near.
constexpr double kSolvedEnough = 0.02;
// Solved to within this many times what the two sounds' 16-bit rounding alone leaves apart.
constexpr double kRoundedEnough = 4;
// The solve's step of an overtone's frequency moves its phase at the end by at most this (radians).
constexpr double kOvertoneDrift = 0.1;
// A tone whose F1 and F2 differ by at most this share holds its pitch.
constexpr double kSteadyShare = 0.01;
// The residual's spectrum is read zero-padded to this many times its length.
constexpr size_t kPeakPadding = 4;
// The modulator's Param where its sideband is read: its envelope's levels set the depth.
constexpr int kModulatorParam = 20;
// Rounds each reading of the modulator is solved before the nearest is solved on.
constexpr int kScreenRounds = 3;
// The modulator's course begins as this many evenly spaced points.
constexpr int kModulatorPoints = 6;
// The reads of the sweep and the envelopes take at most this share, and the steps on the grid the rest.
constexpr double kReadShare = 0.7;
// Rows of the solve's steps: a sound's start says the most about its values.
constexpr size_t kSolveSamples = 65536;
constexpr int kSolveRounds = 40;
constexpr int kLevelRounds = 4;  // the samples are linear in the levels
constexpr int kDropRounds = 20;
constexpr int kDensePoints = 16;
// The modulator's segments at least this long (samples) are split on the grid.
constexpr double kSplitLeast = 4;
// The dense points cut to the corners of their line, off it by at most these shares of the loudest
// level, the coarsest first.
constexpr std::array<double, 4> kCornerShares = {0.08, 0.04, 0.02, 0.01};
// A point is dropped where the error without it is at most this much larger (plus the rounding).
constexpr double kDropTolerance = 1.1;
// Screened, a point is solved again without it only where dropping it alone is at most this much farther.
constexpr double kDropScreen = 30;
// A point whose loss raises the error by less than the 16-bit rounding of the samples adds nothing.
constexpr double kRoundingPerSample = 1.0 / 12;
// A lone tone's amplitude is read where its sine is at least this, with corners this many 16-bit
// steps, or this share of the loudest amplitude, off the line between the points around them.
constexpr double kSineLeast = 0.7;
constexpr double kCornerSteps = 4, kCornerShare = 0.01;
// The tone alone is kept where it is at most this much farther than with the other sections.
constexpr double kAloneTolerance = 1.05;
// Levels tried either side of a section's own, and for the overtones either side of the one that
// brings their loudest envelope level to at most kWholePeak (which rounds to 100).
constexpr int kLevelReach = 12;
constexpr int kPeakReach = 2;
constexpr double kWholePeak = 100.5;
// Envelope levels may rise this high while solving; the Level chosen afterwards brings them back.
constexpr double kSolvedLevelLimit = 400;
constexpr int kHighestDroop = 100;
// F1 tried at F2 x 2^(k/kRungsPerOctave), k from -kLadderBelow to kLadderAbove, for every Droop; the
// best kRefined refined against the first samples.
constexpr int kLadderBelow = 24, kLadderAbove = 144;
constexpr double kRungsPerOctave = 24;
constexpr size_t kRefined = 12;
constexpr int kRefineEvaluations = 200;
// The read through the master filter is taken where its error is at most this share of the read's without.
constexpr double kFilteredShare = 0.5;
// The first samples judged: this many cycles of F2, with this many knots and start phases.
constexpr double kFirstCycles = 1.0;
constexpr size_t kHats = 5;
constexpr int kPhaseSteps = 72;
// F1 slid this many hundredths either way with the phase that keeps the sweep's later phase.
constexpr int kSlideReach = 150;
constexpr double kDegreesPerRadian = 57.29578;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLowestHz = 20.0, kHighestHz = 18000.0;
constexpr double kSampleScale = 32768.0;

// A value the samples depend on smoothly: solved at any precision, saved on its grid.
struct Value {
  enum class Kind { Frequency, Phase, Level, Time };
  Kind kind;
  const ParameterInfo* control = nullptr;
  int envelope = 0, slot = 0;
};

std::vector<Value> SmoothValues(const Candidate& c) {
  std::vector<Value> values;
  const auto& on = c.p.chkOn;
  const auto frequency = [&](int section, const char* name) {
    if (on[static_cast<size_t>(section)] == 1) values.push_back({Value::Kind::Frequency, FindControl(name)});
  };
  frequency(kSectionTone, "txtTF1");
  frequency(kSectionTone, "txtTF2");
  // The overtones start at the tone's phase, sounding or not.
  if (on[kSectionTone] == 1 || on[kSectionOvertones] == 1) {
    values.push_back({Value::Kind::Phase, FindControl("txtTPhase")});
  }
  frequency(kSectionOvertones, "txtOF1");
  frequency(kSectionOvertones, "txtOF2");
  frequency(kSectionBand1, "txtNF");
  frequency(kSectionBand2, "txtNF2");
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    if (!EnvelopeInUse(c.p, e)) continue;
    const int end = EndMarkSlot(c.envelopes.Row(e));
    for (int k = 0; k < end; ++k) {
      values.push_back({Value::Kind::Level, nullptr, e, k});
      if (k > 0) values.push_back({Value::Kind::Time, nullptr, e, k});
    }
  }
  return values;
}

double Hz(const std::string& box) {
  std::string copy = box;
  return std::clamp(UntunedFrequency(copy).value_or(200.0), kLowestHz, kHighestHz);
}

std::string FineText(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9f", v);
  return text;
}

double Get(const Value& v, const Candidate& c) {
  switch (v.kind) {
    case Value::Kind::Frequency:
      return Hz(v.control->TextValue(c.p));
    case Value::Kind::Phase:
      return LeadingNumber(v.control->TextValue(c.p));
    case Value::Kind::Level:
      return c.envelopes.Row(v.envelope)[static_cast<size_t>(v.slot)].level;
    case Value::Kind::Time:
      return c.envelopes.Row(v.envelope)[static_cast<size_t>(v.slot)].time;
  }
  return 0;
}

void Set(const Value& v, Candidate& c, double x) {
  switch (v.kind) {
    case Value::Kind::Frequency:
      v.control->textField(c.p) = FineText(std::clamp(x, kLowestHz, kHighestHz));
      break;
    case Value::Kind::Phase:
      v.control->textField(c.p) = FineText(x);
      break;
    case Value::Kind::Level: {
      // Above 100 while solving: the section's Level is chosen afterwards, which brings them back. The
      // filter has no Level, and above 100 it is a low-pass no more, but rings.
      const double highest = v.envelope == kEnvFilter ? 100.0 : kSolvedLevelLimit;
      c.envelopes.Row(v.envelope)[static_cast<size_t>(v.slot)].level = std::clamp(x, 0.0, highest);
      break;
    }
    case Value::Kind::Time: {
      EnvelopeRow& row = c.envelopes.Row(v.envelope);
      const auto k = static_cast<size_t>(v.slot);
      const double next = static_cast<int>(k) + 1 < EndMarkSlot(row) ? row[k + 1].time : 1e9;
      row[k].time = std::clamp(x, row[k - 1].time, next);
      break;
    }
  }
}

// The step of the solve's differences: large enough that the samples move by more than their 16-bit
// rounding, which would make the differences noise.
double Delta(const Value& v, const Candidate& c, size_t rows) {
  switch (v.kind) {
    case Value::Kind::Frequency:
      // An overtone holds its pitch, so a step of its frequency moves its phase more the longer it sounds.
      if (v.control == FindControl("txtOF1") || v.control == FindControl("txtOF2")) {
        const double drift = kOvertoneDrift * kFitSampleRate / (kTwoPi * static_cast<double>(rows));
        return std::max(0.01, std::min(2e-3 * Get(v, c), drift));
      }
      return std::max(0.01, 2e-3 * Get(v, c));
    case Value::Kind::Phase:
      return 0.5;
    case Value::Kind::Level:
      return 0.5;
    case Value::Kind::Time: {
      const EnvelopeRow& row = c.envelopes.Row(v.envelope);
      const auto k = static_cast<size_t>(v.slot);
      return std::max(0.5, 0.01 * (row[k].time - row[k - 1].time));
    }
  }
  return 0.1;
}

// c with every smooth value on its saved grid.
Candidate OnGrid(Candidate c) {
  for (const Value& v : SmoothValues(c)) {
    const double x = Get(v, c);
    switch (v.kind) {
      case Value::Kind::Frequency:
        v.control->textField(c.p) = FrequencyBoxText(x);
        break;
      case Value::Kind::Phase: {
        const double tenths = std::fmod(std::fmod(std::round(x * 10), 3600.0) + 3600.0, 3600.0);
        v.control->textField(c.p) = PhaseBoxText(tenths / 10);
        break;
      }
      case Value::Kind::Level:
        Set(v, c, std::min(100.0, std::round(x)));
        break;
      case Value::Kind::Time:
        Set(v, c, std::round(x));
        break;
    }
  }
  return c;
}

// One grid step of a saved value, integers included.
struct GridValue {
  const ParameterInfo* integer = nullptr;  // else value
  Value value{};
};

std::vector<GridValue> GridValues(const Candidate& c) {
  static const std::vector<std::pair<int, std::vector<const char*>>> kIntegers = {
      {kSectionTone, {"sliLev(0)", "sliTDroop"}},   {kSectionNoise, {"sliLev(1)", "sliNSlope"}},
      {kSectionOvertones, {"sliLev(2)", "sliOParam"}}, {kSectionBand1, {"sliLev(3)", "sliNdF"}},
      {kSectionBand2, {"sliLev(4)", "sliNdF2"}},     {kSectionDistortion, {"sliDist"}},
  };
  std::vector<GridValue> out;
  for (const auto& [section, names] : kIntegers) {
    if (c.p.chkOn[static_cast<size_t>(section)] != 1) continue;
    for (const char* name : names) out.push_back({FindControl(name), {}});
  }
  for (const Value& v : SmoothValues(c)) out.push_back({nullptr, v});
  return out;
}

// c moved by steps grid steps of g; false where that leaves the value's range.
bool Move(const GridValue& g, Candidate& c, int steps) {
  if (g.integer != nullptr) {
    int& x = g.integer->intField(c.p);
    const int y = x + steps;
    if (y < g.integer->minimum || y > g.integer->maximum) return false;
    x = y;
    return true;
  }
  const Value& v = g.value;
  const double x = Get(v, c);
  switch (v.kind) {
    case Value::Kind::Frequency: {
      const double hundredths = std::round(x * 100) + steps;
      if (hundredths < kLowestHz * 100 || hundredths > kHighestHz * 100) return false;
      v.control->textField(c.p) = FrequencyBoxText(hundredths / 100);
      return true;
    }
    case Value::Kind::Phase: {
      const double tenths = std::fmod(std::fmod(std::round(x * 10) + steps, 3600.0) + 3600.0, 3600.0);
      v.control->textField(c.p) = PhaseBoxText(tenths / 10);
      return true;
    }
    case Value::Kind::Level:
      if (x + steps < 0 || x + steps > 100) return false;
      Set(v, c, x + steps);
      return true;
    case Value::Kind::Time: {
      Set(v, c, x + steps);
      return Get(v, c) == x + steps;
    }
  }
  return false;
}

// The envelopes a section's Level scales: a modulator's envelope sets its depth, not its loudness.
std::vector<int> LevelEnvelopes(const Candidate& c, int section) {
  switch (section) {
    case kSectionTone: return {kEnvTone};
    case kSectionNoise: return {kEnvNoise};
    case kSectionOvertones:
      if (c.p.comOMethod == kMethodAdd) return {kEnvOvertoneA, kEnvOvertoneB};
      return {kEnvOvertoneA};
    case kSectionBand1: return {kEnvBand1};
    case kSectionBand2: return {kEnvBand2};
    default: return {};
  }
}

// A whole value that only scales envelopes, with the factors that keep the sound where it moves from
// from to to; none where the move changes the sound otherwise.
using GainFactors = std::optional<std::vector<std::pair<int, double>>>;  // envelope, scale
struct GainKnob {
  const ParameterInfo* control;
  int lowest, highest;
  std::function<GainFactors(int from, int to)> factors;
  int section;
};

std::vector<GainKnob> GainKnobs(const Candidate& c) {
  std::vector<GainKnob> knobs;
  for (int section = kSectionTone; section <= kSectionBand2; ++section) {
    if (c.p.chkOn[static_cast<size_t>(section)] != 1) continue;
    const std::vector<int> envelopes = LevelEnvelopes(c, section);
    char name[16];
    std::snprintf(name, sizeof name, "sliLev(%d)", section);
    knobs.push_back({FindControl(name), 1, 181, [envelopes](int from, int to) -> GainFactors {
                       std::vector<std::pair<int, double>> out;
                       const double scale = static_cast<double>(from) * from / (static_cast<double>(to) * to);
                       for (const int e : envelopes) out.emplace_back(e, scale);
                       return out;
                     },
                     section});
  }
  if (c.p.chkOn[kSectionOvertones] != 1) return knobs;
  // The overtones' Param weighs the two waves (adding), or sets the modulation's depth, which the
  // modulator's envelope scales as well.
  std::function<GainFactors(int, int)> factors;
  switch (c.p.comOMethod) {
    case kMethodAdd:
      factors = [](int from, int to) -> GainFactors {
        const double p0 = from / 100.0, p1 = to / 100.0;
        if (p0 <= 0 || p0 >= 1 || p1 <= 0 || p1 >= 1) return std::nullopt;
        return std::vector<std::pair<int, double>>{{kEnvOvertoneA, (1 - p0) / (1 - p1)}, {kEnvOvertoneB, p0 / p1}};
      };
      break;
    case kMethodFreqMod:
      factors = [](int from, int to) -> GainFactors {
        if (from <= 0 || to <= 0) return std::nullopt;
        const double r = static_cast<double>(from) / to;
        return std::vector<std::pair<int, double>>{{kEnvOvertoneB, r * r * r}};
      };
      break;
    case kMethodRingMod:
      factors = [](int from, int to) -> GainFactors {
        const double m0 = std::pow(from, 3) / 1e6, m1 = std::pow(to, 3) / 1e6;
        if (m0 <= 0 || m0 >= 1 || m1 <= 0 || m1 >= 1) return std::nullopt;
        return std::vector<std::pair<int, double>>{{kEnvOvertoneA, (1 - m0) / (1 - m1)},
                                                   {kEnvOvertoneB, m0 * (1 - m1) / (m1 * (1 - m0))}};
      };
      break;
    default:
      return knobs;
  }
  knobs.push_back({FindControl("sliOParam"), 0, 100, factors, kSectionOvertones});
  return knobs;
}

// The value of knob, moved from from, at which the envelopes it scales peak nearest to kWholePeak
// without passing it: a saved sound's loudest point is often 100.
int PeakingAtWhole(const GainKnob& knob, const Candidate& c, int from) {
  int peaking = from;
  double nearest = 1e300;
  for (int to = knob.lowest; to <= knob.highest; ++to) {
    const GainFactors factors = knob.factors(from, to);
    if (!factors || factors->empty()) continue;
    double loudest = 0;
    for (const auto& [e, scale] : *factors) {
      const EnvelopeRow& row = c.envelopes.Row(e);
      for (int k = 0; k < EndMarkSlot(row); ++k) loudest = std::max(loudest, row[static_cast<size_t>(k)].level * scale);
    }
    if (loudest <= kWholePeak && kWholePeak - loudest < nearest) {
      nearest = kWholePeak - loudest;
      peaking = to;
    }
  }
  return peaking;
}

// c with the master filter's last point slid along its last segment to the nearest whole level at or
// past the target's end (length): a line solved to end inside the sound lies on the grid only where
// its end is whole. None where there is no such line.
std::optional<Candidate> FilterEndSlid(Candidate c, size_t length) {
  if (c.p.MasterFilter != 1) return std::nullopt;
  EnvelopeRow& row = c.envelopes.Row(kEnvFilter);
  const int end = EndMarkSlot(row);
  if (end < 2) return std::nullopt;
  const EnvelopePoint a = row[static_cast<size_t>(end - 2)];
  const EnvelopePoint b = row[static_cast<size_t>(end - 1)];
  const double slope = b.time > a.time ? (b.level - a.level) / (b.time - a.time) : 0.0;
  if (std::fabs(slope) <= 1e-9) return std::nullopt;
  const double at = a.level + slope * (std::max(b.time, static_cast<double>(length)) - a.time);
  double whole = std::round(at);
  if (a.time + (whole - a.level) / slope < static_cast<double>(length)) {
    whole = slope < 0 ? std::floor(at) : std::ceil(at);
  }
  whole = std::clamp(whole, 0.0, 100.0);
  const double time = a.time + (whole - a.level) / slope;
  if (time <= a.time) return std::nullopt;
  row[static_cast<size_t>(end - 1)] = {time, whole};
  return c;
}

// Renders batches of candidates on a fixed number of threads and gives each one's squared sample
// difference from the target (in 16-bit steps), and where asked the difference itself over the first
// rows; within a limit of renders.
class SampleMeter {
 public:
  SampleMeter(const std::vector<float>& target, int jobs, long long limit, const std::atomic<bool>* cancel,
              BudgetTally* tally)
      : target_(target), jobs_(std::max(1, jobs)), limit_(limit), cancel_(cancel), tally_(tally) {
    for (int t = 0; t < jobs_; ++t) renderers_.push_back(std::make_unique<CandidateRenderer>());
    if (tally_ != nullptr) tally_->Expect(limit_);
  }

  size_t Rows() const { return std::min(target_.size(), kSolveSamples); }
  size_t Length() const { return target_.size(); }
  long long Used() const { return used_; }
  bool Cancelled() const { return cancel_ != nullptr && cancel_->load(); }
  bool Fits(size_t count) const { return used_ + static_cast<long long>(count) <= limit_ && !Cancelled(); }
  // The limit may be lowered for a while; the progress counts only what the search is granted.
  void SetLimit(long long limit) {
    limit_ = limit;
    if (tally_ != nullptr && limit_ > granted_) tally_->Expect(limit_ - used_);
    granted_ = std::max(granted_, limit_);
  }

  // False (and nothing measured) where the batch does not fit in what is left.
  bool Measure(const std::vector<Candidate>& batch, std::vector<double>& errors,
               std::vector<std::vector<float>>* differences = nullptr) {
    if (!Fits(batch.size())) return false;
    used_ += static_cast<long long>(batch.size());
    if (tally_ != nullptr) tally_->Add(static_cast<long long>(batch.size()));
    errors.assign(batch.size(), 1e300);
    if (differences != nullptr) differences->assign(batch.size(), std::vector<float>(Rows(), 0.0f));
    std::atomic<size_t> next{0};
    const auto work = [&](CandidateRenderer& renderer) {
      std::vector<float> samples;
      for (size_t i = next++; i < batch.size(); i = next++) {
        if (!renderer.Render(batch[i].p, batch[i].envelopes, samples)) continue;
        // Only over the target: what follows its end was cut below -60 dBFS, so unknown, not silent.
        double error = 0;
        for (size_t k = 0; k < target_.size(); ++k) {
          const double t = k < target_.size() ? target_[k] : 0.0;
          const double d = (t - (k < samples.size() ? samples[k] : 0.0)) * kSampleScale;
          error += d * d;
          if (differences != nullptr && k < Rows()) (*differences)[i][k] = static_cast<float>(d);
        }
        errors[i] = error;
      }
    };
    std::vector<std::thread> threads;
    const size_t count = std::min(renderers_.size(), batch.size());
    for (size_t t = 1; t < count; ++t) threads.emplace_back(work, std::ref(*renderers_[t]));
    work(*renderers_[0]);
    for (std::thread& t : threads) t.join();
    return true;
  }

 private:
  const std::vector<float>& target_;
  int jobs_;
  long long limit_;
  long long granted_ = limit_;
  const std::atomic<bool>* cancel_;
  BudgetTally* tally_;
  long long used_ = 0;
  std::vector<std::unique_ptr<CandidateRenderer>> renderers_;
};

// x solved from A x = b by Gaussian elimination with partial pivoting; false when singular.
bool SolveLinear(std::vector<double> a, std::vector<double> b, std::vector<double>& x) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r) {
      if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
    }
    if (a[pivot * n + c] == 0) return false;
    if (pivot != c) {
      for (size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
      std::swap(b[c], b[pivot]);
    }
    for (size_t r = c + 1; r < n; ++r) {
      const double f = a[r * n + c] / a[c * n + c];
      for (size_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
      b[r] -= f * b[c];
    }
  }
  x.assign(n, 0);
  for (size_t c = n; c-- > 0;) {
    double s = b[c];
    for (size_t k = c + 1; k < n; ++k) s -= a[c * n + k] * x[k];
    x[c] = s / a[c * n + c];
  }
  return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

// The master filter over a sound's first samples, as the renderer runs it on the mix: two one-pole
// low-pass stages with coefficient 10^(L - 1) from the filter envelope's L, less the input where high-pass.
struct FirstFilter {
  std::vector<double> coefficients;
  double h = 0;

  // The master filter of c over its first count samples; empty where it is off.
  static FirstFilter Of(const Candidate& c, size_t count) {
    FirstFilter f;
    const FilterParams params = PrepareFilter(c.p);
    if (params.routing != FilterRouting::kMaster || count == 0) return f;
    const EnvelopeSource source = MakeEnvelopeSource(c.envelopes.Row(kEnvFilter), StretchFactor(c.p));
    EnvelopeState state;
    f.coefficients.resize(count);
    EnvelopeGains(state, source, 0, f.coefficients.data(), count);
    for (double& v : f.coefficients) v = std::pow(10.0, v - 1);
    f.h = params.h;
    return f;
  }

  bool On() const { return !coefficients.empty(); }

  void Run(std::vector<double>& x) const {
    double s1 = 0, s2 = 0;
    for (size_t k = 0; k < x.size(); ++k) {
      const double c = coefficients[k], d = 1 - c;
      s1 = d * s1 + c * x[k];
      s2 = d * s2 + c * s1;
      x[k] = s2 - h * x[k];
    }
  }
};

// x's first samples against A(k) sin(psi(k) + phase), A piecewise linear between kHats evenly spaced
// knots with levels fitted by least squares, through the master filter where it is on. The amplitude
// may bend, the phase may not: only the sweep's own fall follows the samples.
class FirstSamples {
 public:
  FirstSamples(const std::vector<float>& x, const std::vector<double>& psi, const FirstFilter& filter) {
    if (filter.On()) {
      Filtered(x, psi, filter);
      return;
    }
    const size_t n = psi.size();
    const double segment = static_cast<double>(n - 1) / static_cast<double>(kHats - 1);
    for (size_t k = 0; k < n; ++k) {
      size_t left = 0;
      const std::array<double, 4> basis = Basis(psi, k, segment, left);
      for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < 4; ++j) gram_[(2 * left + i) * kParts + 2 * left + j] += basis[i] * basis[j];
        right_[2 * left + i] += basis[i] * x[k];
      }
      energy_ += static_cast<double>(x[k]) * x[k];
    }
  }

  // The error at phase; loudness, where given, the fitted levels' sum (negative: the other half cycle).
  double ErrorAt(double phase, double* loudness = nullptr) const {
    // sin(psi + phase) = sin(psi) cos(phase) + cos(psi) sin(phase).
    const double a = std::cos(phase), b = std::sin(phase);
    std::vector<double> normal(kHats * kHats), r(kHats), levels;
    for (size_t i = 0; i < kHats; ++i) {
      for (size_t j = 0; j < kHats; ++j) {
        normal[i * kHats + j] = a * a * gram_[2 * i * kParts + 2 * j] + a * b * gram_[2 * i * kParts + 2 * j + 1] +
                                b * a * gram_[(2 * i + 1) * kParts + 2 * j] +
                                b * b * gram_[(2 * i + 1) * kParts + 2 * j + 1];
      }
      r[i] = a * right_[2 * i] + b * right_[2 * i + 1];
    }
    if (!SolveLinear(normal, r, levels)) return 1e300;
    double fitted = 0;
    for (size_t i = 0; i < kHats; ++i) fitted += levels[i] * r[i];
    if (loudness != nullptr) *loudness = std::accumulate(levels.begin(), levels.end(), 0.0);
    return energy_ - fitted;
  }

  // The best of kPhaseSteps phases (radians).
  double BestPhase(double& error) const {
    double best = 0;
    error = 1e300;
    for (int step = 0; step < kPhaseSteps; ++step) {
      const double phase = kTwoPi * step / kPhaseSteps;
      const double e = ErrorAt(phase);
      if (e < error) {
        error = e;
        best = phase;
      }
    }
    return best;
  }

 private:
  static constexpr size_t kParts = 2 * kHats;  // each knot's hat times sin(psi) and times cos(psi)

  // Sample k's four nonzero parts, of the knots left and left + 1 (segment samples apart).
  static std::array<double, 4> Basis(const std::vector<double>& psi, size_t k, double segment, size_t& left) {
    const double u = static_cast<double>(k) / segment;
    left = std::min(static_cast<size_t>(u), kHats - 2);
    const double w = u - static_cast<double>(left);
    const double s = std::sin(psi[k]), co = std::cos(psi[k]);
    return {(1 - w) * s, (1 - w) * co, w * s, w * co};
  }

  // Each part filtered whole: the filter carries a part on past its hat.
  void Filtered(const std::vector<float>& x, const std::vector<double>& psi, const FirstFilter& filter) {
    const size_t n = std::min(psi.size(), filter.coefficients.size());
    const double segment = static_cast<double>(n - 1) / static_cast<double>(kHats - 1);
    std::vector<std::vector<double>> parts(kParts, std::vector<double>(n, 0.0));
    for (size_t k = 0; k < n; ++k) {
      size_t left = 0;
      const std::array<double, 4> basis = Basis(psi, k, segment, left);
      for (size_t i = 0; i < 4; ++i) parts[2 * left + i][k] = basis[i];
      energy_ += static_cast<double>(x[k]) * x[k];
    }
    for (std::vector<double>& part : parts) filter.Run(part);
    // A part is zero before its hat begins.
    std::array<size_t, kParts> begin{};
    for (size_t i = 0; i < kParts; ++i) {
      const size_t knot = i / 2;
      begin[i] = knot == 0 ? 0 : std::min(n, static_cast<size_t>(std::floor(static_cast<double>(knot - 1) * segment)));
    }
    for (size_t i = 0; i < kParts; ++i) {
      for (size_t j = i; j < kParts; ++j) {
        double sum = 0;
        for (size_t k = std::max(begin[i], begin[j]); k < n; ++k) sum += parts[i][k] * parts[j][k];
        gram_[i * kParts + j] = gram_[j * kParts + i] = sum;
      }
      double sum = 0;
      for (size_t k = begin[i]; k < n; ++k) sum += parts[i][k] * x[k];
      right_[i] = sum;
    }
  }

  std::array<double, kParts * kParts> gram_{};
  std::array<double, kParts> right_{};
  double energy_ = 0;
};

// The tone's phase before each of the first samples, as the tone section sums it.
std::vector<double> SweepPhases(const ToneSweep& sweep, double T, size_t count) {
  std::vector<double> psi(count);
  double sum = 0;
  for (size_t k = 0; k < count; ++k) {
    sum += kTwoPi * SweepFrequency(sweep, T, static_cast<double>(k)) / kFitSampleRate;
    psi[k] = sum;
  }
  return psi;
}

// A sweep judged on the first samples: its error there, Droop, F1 and start phase (radians).
struct SweepTrial {
  double error;
  int droop;
  double hz1, radians;
};

struct FirstSamplesProblem {
  const std::vector<float>* x;
  int droop;
  double hz2, T;
  size_t count;
  const FirstFilter* filter;
};

// log F1 and the phase (radians) against the first samples.
double FirstSamplesCost(const std::vector<double>& v, std::vector<double>& /*gradient*/, void* data) {
  const auto& p = *static_cast<const FirstSamplesProblem*>(data);
  const FirstSamples fit(*p.x, SweepPhases({std::exp(v[0]), p.hz2, p.droop}, p.T, p.count), *p.filter);
  return fit.ErrorAt(v[1]);
}

// The spectrum's magnitudes of x's first samples, zero-padded to a power of two of at least
// kPeakPadding times their count: bin k lies at k * rate / size.
std::vector<double> Magnitudes(const std::vector<double>& x, size_t& size) {
  size = 1;
  while (size < kPeakPadding * x.size()) size *= 2;
  return PaddedMagnitudes(x, size);
}

// The strongest peak of magnitudes (Hz, refined between bins) and its height.
std::pair<double, double> StrongestPeak(const std::vector<double>& magnitudes, size_t size) {
  const double binHz = kFitSampleRate / static_cast<double>(size);
  const auto lowest = static_cast<size_t>(std::ceil(kLowestHz / binHz));
  size_t at = lowest;
  for (size_t k = lowest; k + 1 < magnitudes.size(); ++k) {
    if (magnitudes[k] > magnitudes[at]) at = k;
  }
  if (at == 0 || at + 1 >= magnitudes.size()) return {static_cast<double>(at) * binHz, magnitudes[at]};
  const double l = magnitudes[at - 1], c = magnitudes[at], r = magnitudes[at + 1];
  const double bend = l - 2 * c + r;
  const double shift = bend < 0 ? std::clamp(0.5 * (l - r) / bend, -0.5, 0.5) : 0.0;
  return {(static_cast<double>(at) + shift) * binHz, c};
}

// The corners of a curve of (time, level) points (Douglas-Peucker): the indices of the points kept,
// first and last included, where no point lies more than tolerance off the line between the corners
// around it; at most limit of them.
std::vector<size_t> Corners(const std::vector<std::pair<double, double>>& curve, double tolerance, size_t limit) {
  std::vector<size_t> corners{0, curve.size() - 1};
  for (bool split = true; split && corners.size() < limit;) {
    split = false;
    double worst = tolerance;
    size_t at = 0, segment = 0;
    for (size_t s = 0; s + 1 < corners.size(); ++s) {
      const auto& [t0, a0] = curve[corners[s]];
      const auto& [t1, a1] = curve[corners[s + 1]];
      for (size_t i = corners[s] + 1; i < corners[s + 1]; ++i) {
        const double line = a0 + (a1 - a0) * (curve[i].first - t0) / std::max(1.0, t1 - t0);
        if (std::fabs(curve[i].second - line) > worst) {
          worst = std::fabs(curve[i].second - line);
          at = i;
          segment = s;
        }
      }
    }
    if (at != 0) {
      corners.insert(corners.begin() + static_cast<std::ptrdiff_t>(segment) + 1, at);
      split = true;
    }
  }
  return corners;
}

class GridSearch {
 public:
  GridSearch(const std::vector<float>& target, long long evaluations, int jobs, const std::atomic<bool>* cancel,
             BudgetTally* tally)
      : meter_(target, jobs, evaluations, cancel, tally) {}

  SampleMeter& Meter() { return meter_; }

  // Gauss-Newton steps with Levenberg-Marquardt damping on values, off the grid; c and error become
  // the best point found, until the rounds or what is left to measure run out.
  void Solve(Candidate& c, double& error, const std::vector<Value>& values, int rounds) {
    const size_t n = values.size();
    std::vector<double> errors;
    std::vector<std::vector<float>> differences;
    if (n == 0 || !meter_.Measure({c}, errors, &differences)) return;
    error = errors[0];
    std::vector<float> r0 = std::move(differences[0]);
    double damping = 1e-3;
    const size_t rows = meter_.Rows();
    for (int round = 0; round < rounds; ++round) {
      std::vector<Candidate> batch(n, c);
      std::vector<double> moved(n, 0);
      for (size_t i = 0; i < n; ++i) {
        const double x = Get(values[i], c);
        const double delta = Delta(values[i], c, rows);
        Set(values[i], batch[i], x + delta);
        moved[i] = Get(values[i], batch[i]) - x;
        if (moved[i] == 0) {
          Set(values[i], batch[i], x - delta);
          moved[i] = Get(values[i], batch[i]) - x;
        }
      }
      if (!meter_.Measure(batch, errors, &differences)) return;
      // A column is how the render moves with its value: the differences fall as it nears the target.
      std::vector<std::vector<double>> columns(n, std::vector<double>(rows, 0.0));
      for (size_t i = 0; i < n; ++i) {
        if (moved[i] == 0) continue;
        for (size_t k = 0; k < rows; ++k) columns[i][k] = (r0[k] - differences[i][k]) / moved[i];
      }
      std::vector<double> normal(n * n, 0.0), gradient(n, 0.0);
      double largest = 0;
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = i; j < n; ++j) {
          double s = 0;
          for (size_t k = 0; k < rows; ++k) s += columns[i][k] * columns[j][k];
          normal[i * n + j] = normal[j * n + i] = s;
        }
        double s = 0;
        for (size_t k = 0; k < rows; ++k) s += columns[i][k] * r0[k];
        gradient[i] = s;
        largest = std::max(largest, normal[i * n + i]);
      }
      if (largest <= 0) return;
      bool improved = false;
      const double before = error;
      for (int attempt = 0; attempt < 8 && !improved; ++attempt) {
        std::vector<double> damped = normal, step;
        for (size_t i = 0; i < n; ++i) damped[i * n + i] += damping * normal[i * n + i] + 1e-12 * largest;
        if (!SolveLinear(damped, gradient, step)) {
          damping *= 10;
          continue;
        }
        Candidate trial = c;
        for (size_t i = 0; i < n; ++i) Set(values[i], trial, Get(values[i], trial) + step[i]);
        if (!meter_.Measure({trial}, errors, &differences)) return;
        if (errors[0] < error) {
          c = std::move(trial);
          error = errors[0];
          r0 = std::move(differences[0]);
          damping = std::max(1e-9, damping / 3);
          improved = true;
        } else {
          damping *= 4;
        }
      }
      if (!improved || before - error < 1e-9 * before) return;
    }
  }

  // A tone that holds its pitch as the overtones' first wave, alone under the low-pass filter (which
  // bends its loudness and phase as it closes), then the strongest partial the samples lack as a
  // modulator's sideband: at the carrier plus or minus the modulator, or mirrored below 0 Hz.
  // c and error become the nearest, where one is nearer.
  bool TryOvertones(Candidate& c, double& error, const std::vector<float>& target) {
    const auto& on = c.p.chkOn;
    if (on[kSectionTone] != 1 || on[kSectionOvertones] == 1) return false;
    const Value f1{Value::Kind::Frequency, FindControl("txtTF1")};
    const Value f2{Value::Kind::Frequency, FindControl("txtTF2")};
    const double hz1 = Get(f1, c), hz2 = Get(f2, c);
    if (std::fabs(hz1 - hz2) > kSteadyShare * hz2) return false;
    const EnvelopeRow& toneRow = c.envelopes.Row(kEnvTone);
    const int end = EndMarkSlot(toneRow);
    if (end < 2) return false;
    const double T = toneRow[static_cast<size_t>(end - 1)].time;
    Candidate partial = c;
    partial.p.chkOn = {0, 0, 1, 0, 0, 0};
    partial.p.sliLev[kSectionOvertones] = c.p.sliLev[kSectionTone];
    partial.p.comOMethod = kMethodAdd;
    partial.p.comOW1 = partial.p.comOW2 = kWaveSine;
    partial.p.chkOTrack1 = partial.p.chkOTrack2 = 0;
    partial.p.chkOFilter = 0;
    partial.p.sliOParam = 0;
    partial.p.txtOF1 = FrequencyBoxText(hz2);
    partial.envelopes.Row(kEnvOvertoneA) = toneRow;
    partial.envelopes.Row(kEnvOvertoneB) = toneRow;
    // Under a low-pass filter open at first, whatever filter the tone had.
    EnvelopeRow& filter = partial.envelopes.Row(kEnvFilter);
    filter[0] = {0, 100};
    filter[1] = {T, 100};
    filter[2] = {kEndMark, 0};
    partial.p.MasterFilter = 1;
    partial.p.chkHPF = 0;
    // The second wave is silent, and its values wait for the modulator.
    std::vector<Value> carrierValues;
    for (const Value& v : SmoothValues(partial)) {
      if (v.control != FindControl("txtOF2") && v.envelope != kEnvOvertoneB) carrierValues.push_back(v);
    }
    double partialError = 1e300;
    Solve(partial, partialError, carrierValues, kSolveRounds);
    if (partialError >= 1e300) return false;
    if (partialError < error) {
      c = partial;
      error = partialError;
    }
    const auto read = [&] { return c.p.chkOn[kSectionOvertones] == 1; };
    // What the partial leaves.
    std::vector<float> samples;
    CandidateRenderer renderer;
    if (!renderer.Render(partial.p, partial.envelopes, samples)) return read();
    const size_t rows = meter_.Rows();
    std::vector<double> residual(rows), carrier(rows);
    for (size_t k = 0; k < rows; ++k) {
      const double x = k < samples.size() ? samples[k] : 0.0;
      residual[k] = target[k] - x;
      carrier[k] = x;
    }
    size_t size = 0;
    const std::vector<double> left = Magnitudes(residual, size);
    const auto [sidebandHz, sidebandHeight] = StrongestPeak(left, size);
    const double carrierHz = Get(Value{Value::Kind::Frequency, FindControl("txtOF1")}, partial);
    const double carrierHeight = StrongestPeak(Magnitudes(carrier, size), size).second;
    if (carrierHeight <= 0 || sidebandHeight <= 0) return read();
    // Sine on sine: the first sidebands' amplitude over the carrier's is about half the index.
    const double index = 2 * sidebandHeight / carrierHeight;
    std::vector<double> modulators{std::fabs(sidebandHz - carrierHz)};
    if (sidebandHz < carrierHz) modulators.push_back(sidebandHz + carrierHz);
    // The modulator's depth has a course of its own: evenly spaced points, level at first.
    const EnvelopeRow& carrierRow = partial.envelopes.Row(kEnvOvertoneA);
    const double last = carrierRow[static_cast<size_t>(EndMarkSlot(carrierRow) - 1)].time;
    const double m = std::pow(kModulatorParam, 3) / 125000.0;
    const double level = std::clamp(100 * index / m, 1.0, kSolvedLevelLimit);
    Candidate fm;
    double fmError = 1e300;
    for (const double modulatorHz : modulators) {
      if (modulatorHz < kLowestHz || modulatorHz > kHighestHz) continue;
      Candidate trial = partial;
      trial.p.comOMethod = kMethodFreqMod;
      trial.p.sliOParam = kModulatorParam;
      trial.p.txtOF2 = FrequencyBoxText(modulatorHz);
      EnvelopeRow& modulator = trial.envelopes.Row(kEnvOvertoneB);
      for (int k = 0; k < kModulatorPoints; ++k) {
        modulator[static_cast<size_t>(k)] = {std::round(last * k / (kModulatorPoints - 1)), level};
      }
      modulator[static_cast<size_t>(kModulatorPoints)] = {kEndMark, 0};
      double trialError = 1e300;
      Solve(trial, trialError, SmoothValues(trial), kScreenRounds);
      if (trialError < fmError) {
        fm = std::move(trial);
        fmError = trialError;
      }
    }
    if (fmError >= 1e300) return read();
    Solve(fm, fmError, SmoothValues(fm), kSolveRounds);
    DropPoints(fm, fmError, true);
    if (fmError < error) {
      c = std::move(fm);
      error = fmError;
    }
    return read();
  }

  // Every Droop with a ladder of F1 values, judged on the first samples, where the fall sounds: the
  // target's samples there against the sweep's sine under an amplitude free to bend, and where the
  // master filter is on, also through the filter as it stands. The best, refined, is kept, with every
  // value solved again.
  void SearchDroop(Candidate& c, double& error, const std::vector<float>& target) {
    if (c.p.chkOn[kSectionTone] != 1) return;
    const Value f1{Value::Kind::Frequency, FindControl("txtTF1")};
    const Value f2{Value::Kind::Frequency, FindControl("txtTF2")};
    const Value phase{Value::Kind::Phase, FindControl("txtTPhase")};
    const EnvelopeRow& row = c.envelopes.Row(kEnvTone);
    const int end = EndMarkSlot(row);
    if (end < 2) return;
    const double T = row[static_cast<size_t>(end - 1)].time;
    const double hz2 = Get(f2, c);
    const size_t first = std::min(target.size(), static_cast<size_t>(kFirstCycles * kFitSampleRate / hz2));
    if (first < 4 * kHats) return;
    const auto read = [&](const FirstFilter& filter) {
      std::vector<SweepTrial> trials;
      for (int droop = 0; droop <= kHighestDroop; ++droop) {
        for (int rung = -kLadderBelow; rung <= kLadderAbove; ++rung) {
          const double hz1 = std::clamp(hz2 * std::exp2(rung / kRungsPerOctave), kLowestHz, kHighestHz);
          const FirstSamples fit(target, SweepPhases({hz1, hz2, droop}, T, first), filter);
          double e = 0;
          const double radians = fit.BestPhase(e);
          trials.push_back({e, droop, hz1, radians});
        }
      }
      const auto nearer = [](const SweepTrial& a, const SweepTrial& b) { return a.error < b.error; };
      std::stable_sort(trials.begin(), trials.end(), nearer);
      if (trials.size() > kRefined) trials.resize(kRefined);
      for (SweepTrial& t : trials) {
        FirstSamplesProblem problem{&target, t.droop, hz2, T, first, &filter};
        nlopt::opt opt(nlopt::LN_BOBYQA, 2);
        opt.set_lower_bounds({std::log(kLowestHz), t.radians - 0.5});
        opt.set_upper_bounds({std::log(kHighestHz), t.radians + 0.5});
        opt.set_min_objective(FirstSamplesCost, &problem);
        opt.set_xtol_abs(1e-7);
        opt.set_maxeval(kRefineEvaluations);
        opt.set_initial_step({std::log(2.0) / kRungsPerOctave / 2, kTwoPi / kPhaseSteps / 2});
        std::vector<double> v{std::log(t.hz1), t.radians};
        double e = t.error;
        try {
          opt.optimize(v, e);
        } catch (const std::exception&) {
          e = FirstSamplesCost(v, v, &problem);
        }
        t = {e, t.droop, std::exp(v[0]), v[1]};
      }
      std::stable_sort(trials.begin(), trials.end(), nearer);
      return trials;
    };
    FirstFilter filter;
    std::vector<SweepTrial> trials = read(filter);
    if (trials.empty()) return;
    if (Ticked(c.p.MasterFilter)) {
      // The filter envelope may still be far off, bent to make up for a look-alike sweep: the read
      // through it is taken only where it explains the first samples clearly better.
      FirstFilter present = FirstFilter::Of(c, first);
      std::vector<SweepTrial> filtered = read(present);
      if (!filtered.empty() && filtered.front().error <= kFilteredShare * trials.front().error) {
        trials = std::move(filtered);
        filter = std::move(present);
      }
    }
    SweepTrial& best = trials.front();
    {
      // The levels may come out negative, which is the phase half a cycle on.
      double loudness = 0;
      const FirstSamples fit(target, SweepPhases({best.hz1, hz2, best.droop}, T, first), filter);
      fit.ErrorAt(best.radians, &loudness);
      if (loudness < 0) best.radians += kTwoPi / 2;
    }
    // The first samples judge the sweep apart from the envelope, which is fitted around it afterwards.
    c.p.sliTDroop = best.droop;
    Set(f1, c, best.hz1);
    Set(phase, c, std::fmod(best.radians * kDegreesPerRadian + 720.0, 360.0));
    Solve(c, error, SmoothValues(c), 0);
  }

  // A lone tone's envelope read from the samples: under the sweep as it stands, each sample where the
  // sine is large gives the amplitude, and the corners of that curve (Douglas-Peucker, to a few 16-bit
  // steps) are the envelope's points; the last segment runs on to 0. False where it does not apply.
  bool ReadToneEnvelope(Candidate& c, double& error, const std::vector<float>& target) {
    const auto& on = c.p.chkOn;
    if (on[kSectionTone] != 1 || on[kSectionNoise] == 1 || on[kSectionOvertones] == 1 || on[kSectionBand1] == 1 ||
        on[kSectionBand2] == 1 || on[kSectionDistortion] == 1 || c.p.MasterFilter == 1) {
      return false;
    }
    const EnvelopeRow& row = c.envelopes.Row(kEnvTone);
    const int end = EndMarkSlot(row);
    if (end < 2) return false;
    const double T = row[static_cast<size_t>(end - 1)].time;
    const Value f1{Value::Kind::Frequency, FindControl("txtTF1")};
    const Value f2{Value::Kind::Frequency, FindControl("txtTF2")};
    const Value phase{Value::Kind::Phase, FindControl("txtTPhase")};
    const std::vector<double> psi = SweepPhases({Get(f1, c), Get(f2, c), c.p.sliTDroop}, T, target.size());
    const double start = Get(phase, c) / kDegreesPerRadian;
    std::vector<std::pair<double, double>> curve;  // sample, amplitude
    for (size_t k = 0; k < target.size(); ++k) {
      const double sine = std::sin(psi[k] + start);
      if (std::fabs(sine) >= kSineLeast) curve.emplace_back(static_cast<double>(k), target[k] * kSampleScale / sine);
    }
    if (curve.size() < 2) return false;
    double loudest = 0;
    for (const auto& point : curve) loudest = std::max(loudest, std::fabs(point.second));
    if (loudest <= 0) return false;
    // The sweep is not yet exact, so the read wavers by a share of the amplitude.
    const double tolerance = std::max(kCornerSteps, kCornerShare * loudest);
    const std::vector<size_t> corners = Corners(curve, tolerance, static_cast<size_t>(kMaxEnvelopePoints) - 1);
    loudest = 0;
    for (size_t i : corners) loudest = std::max(loudest, std::fabs(curve[i].second));
    if (loudest <= 0) return false;
    Candidate trial = c;
    EnvelopeRow& read = trial.envelopes.Row(kEnvTone);
    size_t slot = 0;
    for (size_t i : corners) {
      const double time = slot == 0 ? 0.0 : curve[i].first;
      read[slot++] = {time, std::clamp(100 * curve[i].second / loudest, 0.0, 100.0)};
    }
    // The last segment on to silence, where it falls.
    const EnvelopePoint& a = read[slot - 2];
    const EnvelopePoint& b = read[slot - 1];
    if (b.level > 0 && b.level < a.level && b.time > a.time) {
      read[slot++] = {b.time + b.level * (b.time - a.time) / (a.level - b.level), 0.0};
    }
    read[slot] = {kEndMark, 0};
    const double trialError = SolveEnvelopesFirst(trial);
    if (trialError >= error) return false;
    c = std::move(trial);
    error = trialError;
    return true;
  }

  // c solved after its envelopes changed: the samples are linear in the levels (the Level sets their
  // scale), so those first, then the envelopes under the sweep as it stands, then every value.
  // Returns the error reached.
  double SolveEnvelopesFirst(Candidate& c) {
    std::vector<Value> levels, envelopes;
    for (const Value& v : SmoothValues(c)) {
      if (v.kind == Value::Kind::Level) levels.push_back(v);
      if (v.kind == Value::Kind::Level || v.kind == Value::Kind::Time) envelopes.push_back(v);
    }
    double error = 1e300;
    Solve(c, error, levels, kLevelRounds);
    Solve(c, error, envelopes, kSolveRounds);
    Solve(c, error, SmoothValues(c), kSolveRounds);
    return error;
  }

  // Each envelope again with kDensePoints evenly spaced points on its present line, solved: a point
  // moves to a corner the sound has more easily than a corner appears between two points. The points
  // that add nothing are dropped afterwards.
  void Densify(Candidate& c, double& error) {
    Candidate trial = c;
    for (int e = 1; e <= kEnvelopeCount; ++e) {
      if (!EnvelopeInUse(c.p, e)) continue;
      const EnvelopeRow& row = c.envelopes.Row(e);
      const int end = EndMarkSlot(row);
      if (end < 2) continue;
      const double last = row[static_cast<size_t>(end - 1)].time;
      EnvelopeRow& dense = trial.envelopes.Row(e);
      for (int k = 0; k < kDensePoints; ++k) {
        const double t = last * k / (kDensePoints - 1);
        int s = 1;
        while (s < end - 1 && row[static_cast<size_t>(s)].time < t) ++s;
        const EnvelopePoint& a = row[static_cast<size_t>(s - 1)];
        const EnvelopePoint& b = row[static_cast<size_t>(s)];
        const double w = b.time > a.time ? std::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0) : 1.0;
        const double time = k == kDensePoints - 1 ? last : std::round(t);
        dense[static_cast<size_t>(k)] = {time, a.level + w * (b.level - a.level)};
      }
      dense[kDensePoints] = {kEndMark, 0};
    }
    const double trialError = SolveEnvelopesFirst(trial);
    if (trialError < error) {
      c = std::move(trial);
      error = trialError;
    }
  }

  // Each envelope cut to the corners of the line its dense points draw, at the coarsest tolerance that,
  // solved, is as near as dropping a point may leave: the dense points bend where the sound's envelope
  // does. Dropped one at a time, a line's inner points stay, and their levels, rounded, leave the line.
  void KeepCorners(Candidate& c, double& error) {
    const double rounding = kRoundingPerSample * static_cast<double>(meter_.Rows());
    for (int e = 1; e <= kEnvelopeCount; ++e) {
      if (!EnvelopeInUse(c.p, e)) continue;
      const EnvelopeRow& row = c.envelopes.Row(e);
      const int end = EndMarkSlot(row);
      if (end < 4) continue;
      std::vector<std::pair<double, double>> curve;
      double loudest = 0;
      for (int k = 0; k < end; ++k) {
        curve.emplace_back(row[static_cast<size_t>(k)].time, row[static_cast<size_t>(k)].level);
        loudest = std::max(loudest, curve.back().second);
      }
      if (loudest <= 0) continue;
      size_t tried = 0;
      for (const double share : kCornerShares) {
        if (!meter_.Fits(1)) return;
        const std::vector<size_t> corners = Corners(curve, share * loudest, curve.size());
        if (corners.size() >= curve.size() || corners.size() == tried) continue;
        tried = corners.size();
        Candidate trial = c;
        EnvelopeRow& cut = trial.envelopes.Row(e);
        for (size_t k = 0; k < corners.size(); ++k) cut[k] = row[corners[k]];
        cut[corners.size()] = {kEndMark, 0};
        double trialError = 1e300;
        Solve(trial, trialError, SmoothValues(trial), kDropRounds);
        if (trialError <= error * kDropTolerance + rounding) {
          c = std::move(trial);
          error = std::min(error, trialError);
          break;
        }
      }
    }
  }

  // Envelope points without which the sound is as near: a saved sound has only the points it needs,
  // and a point on the line between its neighbours lies off the grid.
  // Screened, each point is first dropped as it is, and solved again only where that is not already
  // as near but not far either.
  void DropPoints(Candidate& c, double& error, bool screened = false) {
    const double rounding = kRoundingPerSample * static_cast<double>(meter_.Rows());
    std::vector<double> errors;
    for (int e = 1; e <= kEnvelopeCount; ++e) {
      if (!EnvelopeInUse(c.p, e)) continue;
      for (int k = EndMarkSlot(c.envelopes.Row(e)) - 2; k >= 1 && meter_.Fits(1); --k) {
        Candidate trial = c;
        EnvelopeRow& row = trial.envelopes.Row(e);
        for (size_t s = static_cast<size_t>(k); s + 1 < row.size(); ++s) row[s] = row[s + 1];
        row.back() = {kEndMark, 0};
        double trialError = 1e300;
        if (screened) {
          if (!meter_.Measure({trial}, errors)) return;
          const double tolerance = error * kDropTolerance + rounding;
          if (errors[0] > kDropScreen * tolerance) continue;
          if (errors[0] <= tolerance) {
            c = std::move(trial);
            error = std::min(error, errors[0]);
            continue;
          }
        }
        Solve(trial, trialError, SmoothValues(trial), kDropRounds);
        if (trialError <= error * kDropTolerance + rounding) {
          c = std::move(trial);
          error = std::min(error, trialError);
        }
      }
    }
  }

  // Each section's Level (and the overtones' Param) near its own, their envelopes' levels scaled so
  // that the gains stay, all on the grid: only the target's own Level leaves whole envelope levels.
  // The overtones read from a tone have the tone's Level, which may lie far from their own, so theirs
  // are tried near the one at which their envelopes peak at 100 as well. The filter's end is tried slid
  // to a whole level.
  Candidate ChooseLevels(const Candidate& c, double& error) {
    Candidate best = OnGrid(c);
    Candidate smooth = c;
    std::vector<double> errors;
    if (!meter_.Measure({best}, errors)) return best;
    error = errors[0];
    if (const std::optional<Candidate> slid = FilterEndSlid(c, meter_.Length())) {
      const Candidate grid = OnGrid(*slid);
      if (!meter_.Measure({grid}, errors)) return best;
      if (errors[0] < error) {
        error = errors[0];
        best = grid;
        smooth = *slid;
      }
    }
    for (const GainKnob& knob : GainKnobs(c)) {
      const int from = knob.control->intField(smooth.p);
      std::vector<int> tos;
      for (int to = std::max(knob.lowest, from - kLevelReach); to <= std::min(knob.highest, from + kLevelReach);
           ++to) {
        tos.push_back(to);
      }
      const int peaking = knob.section == kSectionOvertones ? PeakingAtWhole(knob, smooth, from) : from;
      for (int to = std::max(knob.lowest, peaking - kPeakReach); to <= std::min(knob.highest, peaking + kPeakReach);
           ++to) {
        if (std::find(tos.begin(), tos.end(), to) == tos.end()) tos.push_back(to);
      }
      std::vector<Candidate> batch, smoothBatch;
      for (const int to : tos) {
        if (to == from) continue;
        const auto factors = knob.factors(from, to);
        if (!factors) continue;
        Candidate trial = smooth;
        knob.control->intField(trial.p) = to;
        for (const auto& [e, scale] : *factors) {
          EnvelopeRow& row = trial.envelopes.Row(e);
          for (int k = 0; k < EndMarkSlot(row); ++k) {
            row[static_cast<size_t>(k)].level = row[static_cast<size_t>(k)].level * scale;
          }
        }
        smoothBatch.push_back(trial);
        batch.push_back(OnGrid(trial));
      }
      if (!meter_.Measure(batch, errors)) break;
      for (size_t i = 0; i < batch.size(); ++i) {
        if (errors[i] < error) {
          error = errors[i];
          best = batch[i];
          smooth = smoothBatch[i];
        }
      }
    }
    return best;
  }

  // The frequency modulator's envelope with a point halfway along each segment, on the grid: its depth
  // moves the samples by about their 16-bit rounding, so its corners show only once the rest of the
  // sound is exact, a grid step at a time, and a point between two others can move to one.
  void SplitModulator(Candidate& c, double& error) {
    if (c.p.chkOn[kSectionOvertones] != 1 || c.p.comOMethod != kMethodFreqMod) return;
    Candidate trial = c;
    const EnvelopeRow& row = c.envelopes.Row(kEnvOvertoneB);
    std::vector<EnvelopePoint> points;
    for (int k = 0; k < EndMarkSlot(row); ++k) {
      if (k > 0 && points.size() + 2 < static_cast<size_t>(kMaxEnvelopePoints)) {
        const EnvelopePoint& a = row[static_cast<size_t>(k - 1)];
        const EnvelopePoint& b = row[static_cast<size_t>(k)];
        if (b.time - a.time >= kSplitLeast) {
          points.push_back({std::round((a.time + b.time) / 2), std::round((a.level + b.level) / 2)});
        }
      }
      points.push_back(row[static_cast<size_t>(k)]);
    }
    EnvelopeRow& split = trial.envelopes.Row(kEnvOvertoneB);
    for (size_t k = 0; k < points.size(); ++k) split[k] = points[k];
    split[points.size()] = {kEndMark, 0};
    std::vector<double> errors;
    if (!meter_.Measure({trial}, errors)) return;
    c = std::move(trial);
    error = errors[0];
  }

  // F1 a hundredth at a time either way with the start phase that keeps the tone's phase halfway
  // through: the two move together along a valley that single steps cannot follow.
  void SlideSweep(Candidate& c, double& error) {
    if (c.p.chkOn[kSectionTone] != 1) return;
    const Value f1{Value::Kind::Frequency, FindControl("txtTF1")};
    const Value f2{Value::Kind::Frequency, FindControl("txtTF2")};
    const Value phase{Value::Kind::Phase, FindControl("txtTPhase")};
    const EnvelopeRow& row = c.envelopes.Row(kEnvTone);
    const int end = EndMarkSlot(row);
    if (end < 2) return;
    const double T = row[static_cast<size_t>(end - 1)].time;
    const auto halfway = static_cast<size_t>(std::max(1.0, std::min(T, static_cast<double>(meter_.Rows())) / 2));
    const double hz1 = Get(f1, c), hz2 = Get(f2, c);
    const double held = Get(phase, c) / kDegreesPerRadian + SweepPhases({hz1, hz2, c.p.sliTDroop}, T, halfway).back();
    std::vector<Candidate> batch;
    for (int m = -kSlideReach; m <= kSlideReach; ++m) {
      if (m == 0) continue;
      Candidate trial = c;
      const double moved = std::round(hz1 * 100 + m) / 100;
      if (moved < kLowestHz || moved > kHighestHz) continue;
      trial.p.txtTF1 = FrequencyBoxText(moved);
      const double start = held - SweepPhases({moved, hz2, c.p.sliTDroop}, T, halfway).back();
      const double degrees = std::fmod(std::fmod(start * kDegreesPerRadian, 360.0) + 360.0, 360.0);
      trial.p.txtTPhase = PhaseBoxText(std::fmod(std::round(degrees * 10), 3600.0) / 10);
      batch.push_back(std::move(trial));
    }
    std::vector<double> errors;
    if (!meter_.Measure(batch, errors)) return;
    for (size_t i = 0; i < batch.size(); ++i) {
      if (errors[i] < error) {
        error = errors[i];
        c = batch[i];
      }
    }
  }

  // A pattern search on the grid: every saved value one multiple of its step up and down, the best
  // move (or all good ones together) taken; multiples grow where they help and shrink where not.
  void Descend(Candidate& c, double& error) {
    std::vector<GridValue> values = GridValues(c);
    std::vector<int> multiple(values.size(), 1);
    std::vector<double> errors;
    while (!values.empty()) {
      std::vector<Candidate> batch;
      std::vector<std::pair<size_t, int>> moves;
      for (size_t i = 0; i < values.size(); ++i) {
        for (const int sign : {1, -1}) {
          Candidate trial = c;
          if (!Move(values[i], trial, sign * multiple[i])) continue;
          batch.push_back(std::move(trial));
          moves.emplace_back(i, sign * multiple[i]);
        }
      }
      if (!meter_.Measure(batch, errors)) return;
      std::vector<double> gain(values.size(), 0);
      std::vector<int> to(values.size(), 0);
      size_t bestMove = moves.size();
      for (size_t m = 0; m < moves.size(); ++m) {
        const size_t i = moves[m].first;
        if (error - errors[m] > gain[i]) {
          gain[i] = error - errors[m];
          to[i] = moves[m].second;
        }
        if (errors[m] < error && (bestMove == moves.size() || errors[m] < errors[bestMove])) bestMove = m;
      }
      if (bestMove == moves.size()) {
        if (std::all_of(multiple.begin(), multiple.end(), [](int m) { return m == 1; })) return;
        for (int& m : multiple) m = std::max(1, m / 2);
        continue;
      }
      Candidate next = batch[bestMove];
      double nextError = errors[bestMove];
      Candidate together = c;
      size_t improving = 0;
      for (size_t i = 0; i < values.size(); ++i) {
        if (to[i] != 0 && Move(values[i], together, to[i])) ++improving;
      }
      if (improving > 1 && meter_.Measure({together}, errors) && errors[0] < nextError) {
        next = std::move(together);
        nextError = errors[0];
      }
      c = std::move(next);
      error = nextError;
      for (size_t i = 0; i < values.size(); ++i) {
        multiple[i] = gain[i] > 0 ? std::min(64, multiple[i] * 2) : std::max(1, multiple[i] / 2);
      }
      if (error == 0) return;
    }
  }

 private:
  SampleMeter meter_;
};

}  // namespace

std::optional<GridSearchResult> SearchSavedGrid(const Candidate& start, const std::vector<float>& target,
                                                long long evaluations, int jobs,
                                                const std::atomic<bool>* cancel, long long overtoneEvaluations,
                                                BudgetTally* tally) {
  double energy = 0;
  for (float v : target) energy += static_cast<double>(v) * v * kSampleScale * kSampleScale;
  if (energy <= 0) return std::nullopt;
  GridSearch search(target, evaluations, jobs, cancel, tally);
  std::vector<double> errors;
  if (!search.Meter().Measure({start}, errors) || errors[0] > kNearEnough * energy) return std::nullopt;
  GridSearchResult result{start, errors[0], 0};
  Candidate smooth = start;
  double error = errors[0];
  search.Solve(smooth, error, SmoothValues(smooth), kSolveRounds);
  // A tone with quieter sections beside it: the tone alone, where that is as near.
  const auto& on = start.p.chkOn;
  if (on[kSectionTone] == 1 && on[kSectionNoise] + on[kSectionOvertones] + on[kSectionBand1] + on[kSectionBand2] +
                                       on[kSectionDistortion] > 0) {
    Candidate alone = start;
    for (int section : {kSectionNoise, kSectionOvertones, kSectionBand1, kSectionBand2, kSectionDistortion}) {
      alone.p.chkOn[static_cast<size_t>(section)] = 0;
    }
    double aloneError = 1e300;
    search.Solve(alone, aloneError, SmoothValues(alone), kSolveRounds);
    if (aloneError <= error * kAloneTolerance) {
      smooth = std::move(alone);
      error = aloneError;
    }
  }
  if (search.TryOvertones(smooth, error, target)) {
    result.overtonesRead = true;
    evaluations = std::max(evaluations, overtoneEvaluations);
    search.Meter().SetLimit(evaluations);
  }
  // Farther than that the samples lead only to a look-alike, and what is left serves the rest of the fit better.
  if (error > kSolvedEnough * energy) {
    result.error /= energy;
    result.used = search.Meter().Used();
    return result;
  }
  // Where the solve reached the samples' rounding, its envelopes are the target's, and the reads would
  // only fit the rounding with points of their own.
  const double rounding = 2 * kRoundingPerSample * static_cast<double>(target.size());
  if (error > kRoundedEnough * rounding) {
    // The sweep read from the first samples may be farther at first, until the envelope fits it.
    Candidate solved = smooth;
    const double solvedError = error;
    search.Meter().SetLimit(static_cast<long long>(kReadShare * static_cast<double>(evaluations)));
    search.SearchDroop(smooth, error, target);
    if (!search.ReadToneEnvelope(smooth, error, target)) {
      search.Densify(smooth, error);
      search.KeepCorners(smooth, error);
    }
    search.DropPoints(smooth, error);
    search.Meter().SetLimit(evaluations);
    if (error > solvedError) {
      smooth = std::move(solved);
      error = solvedError;
    }
  } else {
    search.DropPoints(smooth, error, true);
  }
  double gridError = 1e300;
  Candidate grid = search.ChooseLevels(smooth, gridError);
  search.SlideSweep(grid, gridError);
  search.Descend(grid, gridError);
  if (gridError > 0) {
    // The second descent with the modulator's segments split, kept where it gets nearer.
    const Candidate unsplit = grid;
    const double unsplitError = gridError;
    search.SplitModulator(grid, gridError);
    search.SlideSweep(grid, gridError);
    search.Descend(grid, gridError);
    if (gridError > unsplitError) {
      grid = unsplit;
      gridError = unsplitError;
    }
  }
  if (gridError < result.error) {
    result.best = grid;
    result.error = gridError;
  }
  result.error /= energy;
  result.used = search.Meter().Used();
  return result;
}

}  // namespace boomforge
