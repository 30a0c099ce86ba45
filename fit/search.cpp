// SPDX-License-Identifier: MIT
#include "fit/search.h"

#include <nlopt.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "fit/band_read.h"
#include "synth/frequency_text.h"

namespace boomforge {
namespace {

// The polish's steps, in multiples of a variable's smallest step.
constexpr double kPolishFirstMultiple = 4, kPolishLargestMultiple = 64;

// The frequency tuning's first step, in hundredths of a hertz, and the frequencies it moves.
constexpr long long kTuneFirstStep = 64;
constexpr std::pair<int, const char*> kTunedFrequencies[] = {
    {kSectionTone, "txtTF1"},      {kSectionTone, "txtTF2"},  {kSectionOvertones, "txtOF1"},
    {kSectionOvertones, "txtOF2"}, {kSectionBand1, "txtNF"}, {kSectionBand2, "txtNF2"}};
constexpr long long kLowestHundredths = 2000, kHighestHundredths = 1800000;

// The lengths, as shares of its own envelope's, at which a band that is off is tried switched on.
constexpr double kShortBandShares[] = {0.5, 0.25, 0.125, 0.0625};

// A band read from the target is offered where it holds this share of the target's power; its width
// is the one of these that matches its spectrum best, its level measured against a band at this one.
constexpr double kReadBandShare = 0.02;
constexpr int kReadBandWidths[] = {5, 10, 17, 25, 35, 50, 70, 100};
constexpr int kReadBandLevel = 100;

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
      // Frequencies are on a log scale, so one step is the same ratio everywhere: 0.01 Hz at 20
      // Hz, 0.5 Hz at 1000 Hz.
      return std::log(1.0005) / span;
    case SoundVariable::Kind::Phase:
      return 0.1 / span;
    case SoundVariable::Kind::EnvelopeLevel:
      return 1 / span;
    case SoundVariable::Kind::EnvelopeGap: {
      // Gaps are held as log1p of samples, so x is turned back into samples to see what one more
      // takes there: from 9 to 10 it is ln(11/10), about 0.095 before the division by span, from
      // 999 to 1000 about 0.001.
      const double gap = std::expm1(v.low + x * span);
      return (std::log1p(gap + 1) - std::log1p(gap)) / span;
    }
    case SoundVariable::Kind::EnvelopeScale:
    case SoundVariable::Kind::EnvelopeShape:
      break;
  }
  return 0.01;
}

// The envelope row and the fields of noise band section (kSectionBand1 or kSectionBand2).
int BandEnvelope(int section) { return section == kSectionBand1 ? kEnvBand1 : kEnvBand2; }
template <typename Parameters>  // SoundParameters, const or not
auto& BandFrequency(Parameters& p, int section) { return section == kSectionBand1 ? p.txtNF : p.txtNF2; }
template <typename Parameters>
auto& BandWidth(Parameters& p, int section) { return section == kSectionBand1 ? p.sliNdF : p.sliNdF2; }

// The first noise band that is off in c, or -1.
int MissingBand(const Candidate& c) {
  return c.p.chkOn[kSectionBand1] != 1 ? kSectionBand1 : c.p.chkOn[kSectionBand2] != 1 ? kSectionBand2 : -1;
}

// to with the noise band of section as from has it.
void CopyBand(const Candidate& from, int section, Candidate& to) {
  const size_t s = static_cast<size_t>(section);
  to.p.chkOn[s] = from.p.chkOn[s];
  to.p.sliLev[s] = from.p.sliLev[s];
  BandFrequency(to.p, section) = BandFrequency(from.p, section);
  BandWidth(to.p, section) = BandWidth(from.p, section);
  to.envelopes.Row(BandEnvelope(section)) = from.envelopes.Row(BandEnvelope(section));
}

}  // namespace

// Squared difference of x from the target, over the longer of the two, relative to the target's energy.
double WaveformError(const std::vector<float>& target, const std::vector<float>& x) {
  double error = 0, energy = 0;
  // The shorter signal counts as silence past its end: a target of {3, 4} against {3} gives 16 /
  // 25 = 0.64.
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
  // The start is taken from run.encoding, as the parameter has been moved from. evaluations stays
  // 0 here, and RunOne returns at once on 0, so the caller has to set it.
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
    // A band switched on keeps its envelope, which often spans the whole sound: a short band of the
    // target's only wins with that envelope shortened.
    if (on[static_cast<size_t>(section)] == 1 || (section != kSectionBand1 && section != kSectionBand2)) continue;
    const int envelope = BandEnvelope(section);
    if (EndMarkSlot(c.envelopes.Row(envelope)) < 2) continue;
    for (const double share : kShortBandShares) {
      Candidate n = c;
      n.p.chkOn[static_cast<size_t>(section)] = 1;
      EnvelopeRow& row = n.envelopes.Row(envelope);
      for (int k = 0; k < EndMarkSlot(row); ++k) {
        EnvelopePoint& point = row[static_cast<size_t>(k)];
        point.time = std::round(point.time * share);
      }
      out.push_back(std::move(n));
    }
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

std::vector<double> Search::RunAll(std::vector<Run>& runs, const Spectra& target, const Spectra& d) {
  // The seed sets each run's first steps, and so the path it takes.
  for (Run& run : runs) {
    run.step *= 0.75 + 0.5 * static_cast<double>((run.apart ? apartRandom_ : random_)() >> 11) * 0x1.0p-53;
  }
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
  return OfferBestOf(runs, d);
}

void Search::Offer(double distance, const Candidate& c) {
  if (distance >= result_.distance) return;
  result_.distance = distance;
  result_.p = c.p;
  result_.envelopes = c.envelopes;
  Progress(distance);
}

std::optional<Candidate> Search::WithToneRead(const Candidate& c) const {
  if (!toneRead_ || c.p.chkOn[kSectionTone] != 1) return std::nullopt;
  Candidate read = c;
  read.p.txtTF1 = FrequencyBoxText(toneRead_->first.f1);
  read.p.txtTF2 = FrequencyBoxText(toneRead_->first.f2);
  read.p.sliTDroop = toneRead_->first.droop;
  read.p.txtTPhase = PhaseBoxText(toneRead_->second);
  return read;
}

Candidate Search::Probe(Candidate c, const Spectra& target, int rounds) {
  for (int round = 0; round < rounds && !Cancelled(); ++round) {
    std::vector<Candidate> batch = DiscreteNeighbours(c);
    // The low tone's sweep and phase as read cycle by cycle, which the search may have left.
    if (std::optional<Candidate> read = WithToneRead(c); read && read->p != c.p) batch.push_back(std::move(*read));
    // A band read from where the target stands above c.
    const int section = MissingBand(c);
    std::optional<size_t> readAt;
    if (std::optional<Candidate> band = ReadBand(c, section, target)) {
      readAt = batch.size();
      batch.push_back(std::move(*band));
    }
    batch.push_back(c);
    evaluator_.SetTarget(target);
    const std::vector<double> distances = evaluator_.Measure(batch);
    const size_t best = static_cast<size_t>(std::min_element(distances.begin(), distances.end()) - distances.begin());
    if (best + 1 == batch.size()) break;
    if (readAt && best != *readAt && distances[*readAt] < distances.back() &&
        batch[best].p.chkOn[static_cast<size_t>(section)] != 1) {
      // The read band and another change each nearer: the band is a section of its own, so both.
      Candidate both = batch[best];
      CopyBand(batch[*readAt], section, both);
      if (evaluator_.Measure({both}).front() < distances[best]) batch[best] = std::move(both);
    }
    c = batch[best];
  }
  return c;
}

std::optional<Candidate> Search::ReadBand(const Candidate& c, int section, const Spectra& target) {
  if (section < 0) return std::nullopt;
  CandidateRenderer renderer;
  DistanceMeter meter;
  std::vector<float> samples;
  ++spent_;
  if (!renderer.Render(c.p, c.envelopes, samples)) return std::nullopt;
  const std::optional<BandRead> read =
      ReadMissingBand(target, meter.Analyse(samples.data(), samples.size(), target.floor), kReadBandShare);
  if (!read) return std::nullopt;
  const auto set = [&](Candidate& n, double hz, int width, int level) {
    n.p.chkOn[static_cast<size_t>(section)] = 1;
    n.p.sliLev[static_cast<size_t>(section)] = level;
    BandFrequency(n.p, section) = FrequencyBoxText(hz);
    BandWidth(n.p, section) = width;
    EnvelopeRow& row = n.envelopes.Row(BandEnvelope(section));
    const size_t points = std::min<size_t>(read->envelope.size(), kMaxEnvelopePoints);
    std::copy_n(read->envelope.begin(), points, row.begin());
    row[points] = {kEndMark, 0};
  };
  // The width and level whose band alone best matches the excess's shape and power: a band's
  // spectrum is neither flat over its spread nor centred on its frequency, so neither its span nor
  // its centre gives them directly.
  Candidate alone = c;
  for (int s = 0; s < kSectionCount; ++s) alone.p.chkOn[static_cast<size_t>(s)] = 0;
  ShapeMatch best;
  int bestWidth = 0;
  for (const int width : kReadBandWidths) {
    set(alone, read->hz, width, kReadBandLevel);
    ++spent_;
    if (!renderer.Render(alone.p, alone.envelopes, samples)) continue;
    const ShapeMatch match = MatchShape(*read, BinPower(meter.Analyse(samples.data(), samples.size(), target.floor)));
    if (match.scale > 0 && match.error < best.error) {
      best = match;
      bestWidth = width;
    }
  }
  if (bestWidth == 0) return std::nullopt;
  // Amplitude goes with the level squared, power with its fourth power; the centre moves by as much
  // as the band's own lies off its frequency.
  const int level = static_cast<int>(std::clamp(std::round(kReadBandLevel * std::pow(best.scale, 0.25)), 1.0, 181.0));
  Candidate out = c;
  set(out, 2 * read->hz - best.hz, bestWidth, level);
  return out;
}

// The distances found here are offered straight to result_, which holds distances of D, so target
// has to be D's own spectra.
void Search::Polish(const SoundEncoding& encoding, const Spectra& target, long long evaluations) {
  std::vector<double> x = encoding.Encode();
  const size_t n = x.size();
  if (n == 0) return;
  std::vector<double> multiple(n, kPolishFirstMultiple);
  Candidate current;
  encoding.Decode(x, current.p, current.envelopes);
  evaluator_.SetTarget(target);
  double best = evaluator_.Measure({current}).front();
  long long used = 1;
  // A round starts only when it can be paid in full: up to 2n single moves and one render of the
  // good ones together. With 30 variables that is 61.
  while (used + static_cast<long long>(2 * n) + 1 <= evaluations && !Cancelled()) {
    std::vector<Candidate> batch;
    std::vector<std::pair<size_t, double>> moves;  // variable, new value
    for (size_t i = 0; i < n; ++i) {
      const double step = multiple[i] * SmallestStep(encoding.variables[i], x[i]);
      for (const double value : {x[i] + step, x[i] - step}) {
        // Moves out of range are dropped, so the variable of a batch entry has to be looked up in
        // moves, not worked out from its position.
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
      // Nothing helped from x: at the smallest steps that ends the polish, otherwise the steps are
      // halved and x is tried again. A start that cannot be improved goes 4, 2, 1 and ends after
      // three rounds.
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
      // Variables act on each other, so moves that help singly can harm together; the best single
      // move is the fallback.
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
      // A variable with a helpful move doubles its step even if that move was not the one taken:
      // four such rounds lead from 4 to the limit of 64.
      multiple[i] = gain[i] > 0 ? std::min(kPolishLargestMultiple, multiple[i] * 2) : std::max(1.0, multiple[i] / 2);
    }
  }
}

void Search::TuneFrequencies(const Candidate& c, const Spectra& target, long long evaluations) {
  std::vector<const ParameterInfo*> controls;
  std::vector<long long> at;  // hundredths of a hertz
  for (const auto& [section, name] : kTunedFrequencies) {
    if (c.p.chkOn[static_cast<size_t>(section)] != 1) continue;
    const ParameterInfo* control = FindControl(name);
    std::string box = control->TextValue(c.p);
    const std::optional<double> hz = UntunedFrequency(box);
    if (!hz) continue;
    controls.push_back(control);
    at.push_back(std::clamp(std::llround(*hz * 100), kLowestHundredths, kHighestHundredths));
  }
  const size_t n = controls.size();
  const auto make = [&](const std::vector<long long>& hundredths) {
    Candidate m = c;
    for (size_t i = 0; i < n; ++i) {
      controls[i]->textField(m.p) = FrequencyBoxText(static_cast<double>(hundredths[i]) / 100);
    }
    return m;
  };
  if (n == 0) return;
  evaluator_.SetTarget(target);
  double best = evaluator_.Measure({make(at)}).front();
  long long used = 1;
  long long step = kTuneFirstStep;
  bool moved = false;  // since the step was last the first
  while (step >= 1 && used + static_cast<long long>(2 * n) <= evaluations && !Cancelled()) {
    std::vector<Candidate> batch;
    std::vector<std::vector<long long>> moves;
    for (size_t i = 0; i < n; ++i) {
      for (const long long to : {at[i] + step, at[i] - step}) {
        if (to < kLowestHundredths || to > kHighestHundredths) continue;
        moves.push_back(at);
        moves.back()[i] = to;
        batch.push_back(make(moves.back()));
      }
    }
    if (batch.empty()) return;
    const std::vector<double> distances = evaluator_.Measure(batch);
    used += static_cast<long long>(batch.size());
    const size_t m = static_cast<size_t>(std::min_element(distances.begin(), distances.end()) - distances.begin());
    if (distances[m] < best) {
      best = distances[m];
      at = moves[m];
      moved = true;
      Offer(best, batch[m]);
    } else {
      step /= 2;
    }
    // Where the smallest steps moved, a first step may lead on from there.
    if (step == 0 && moved) {
      step = kTuneFirstStep;
      moved = false;
    }
  }
}

double Search::Cost(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data) {
  auto& o = *static_cast<Objective*>(data);
  if (o.search->Cancelled()) throw nlopt::forced_stop();
  ++o.run->used;
  if (BudgetTally* tally = o.search->evaluator_.Tally()) tally->Add(1);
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

void Search::RunOne(Run& run, const Spectra& target, CandidateRenderer& renderer, DistanceMeter& meter) {
  const size_t n = run.x.size();
  if (n == 0 || run.evaluations <= 0 || Cancelled()) return;
  for (double& v : run.x) v = std::clamp(v, 0.0, 1.0);
  run.best = Evaluator::kFailedRender;
  nlopt::opt opt(nlopt::LN_SBPLX, static_cast<unsigned>(n));
  opt.set_lower_bounds(std::vector<double>(n, 0.0));
  opt.set_upper_bounds(std::vector<double>(n, 1.0));
  Objective objective{this, &run, &target, &renderer, &meter, {}};
  opt.set_min_objective(Cost, &objective);
  // NLopt counts in int, so a larger allowance is cut to a thousand million before the cast.
  opt.set_maxeval(static_cast<int>(std::min<long long>(run.evaluations, 1000000000)));
  opt.set_initial_step(run.step);
  // A copy, since Cost writes run.x while optimize is still working on its own vector.
  std::vector<double> x = run.x;
  double value = 0;
  try {
    opt.optimize(x, value);
  } catch (const std::exception&) {
    // Stopped (cancelled) or failed: the best point so far stands.
  }
}

std::vector<double> Search::OfferBestOf(const std::vector<Run>& runs, const Spectra& d) {
  if (Cancelled()) return {};
  std::vector<Candidate> batch(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) runs[i].encoding.Decode(runs[i].x, batch[i].p, batch[i].envelopes);
  evaluator_.SetTarget(d);
  const std::vector<double> distances = evaluator_.Measure(batch);
  for (size_t i = 0; i < runs.size(); ++i) Offer(distances[i], batch[i]);
  return distances;
}

void Search::Progress(double distance) {
  // Cost calls this from several threads; the callback runs under the lock too, so its calls come
  // one at a time and with falling distances.
  std::lock_guard lock(progressMutex_);
  if (distance >= reported_) return;
  reported_ = distance;
  if (options_.progress) options_.progress(distance);
}

}  // namespace boomforge
