// SPDX-License-Identifier: MIT
#include "fit/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <utility>

#include "fit/analysis_starts.h"
#include "fit/audio_input.h"
#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "fit/evaluator.h"
#include "fit/factory_presets.h"
#include "fit/overtone_read.h"
#include "fit/saved_grid.h"
#include "fit/search.h"
#include "fit/sound_encoding.h"
#include "fit/target_shape.h"
#include "model/sound_file.h"

namespace boomforge {
namespace {

// Candidates per second of budget for a one-second target, measured on two cores of the
// development machine; the cost of a candidate grows with the target's length.
constexpr double kCandidatesPerSecondAtOneSecond = 340.0;
constexpr double kShortestCostSeconds = 0.25;

// Shares of the budget: every structure coarsely (a start apart with a share of its own), then the
// best few with every envelope point free, then a refinement of the best sound, section by section, a
// low tone's waveform, a search of the saved values' grid led by the samples, a polish of the saved
// values (which takes what is left) and a tuning of the frequencies alone. Steps are the searches'
// first steps in [0, 1] units; the floors those of the coarse and fine distances.
constexpr double kScreenShare = 0.29;
constexpr double kFollowShare = 0.25;
// The best few structures of the screen are screened once more from their start with another first
// step, and keep the better of the two: one draw of the step may miss a basin the other finds.
constexpr size_t kRedrawn = 4;
constexpr double kRedrawShare = 0.08;
constexpr double kRefineShare = 0.21;
constexpr double kWaveShare = 0.05;
// At most this share searches the saved values' grid by the samples, where the best sound's samples
// are already near the target's; as many searches again, each from where the last got.
constexpr double kGridShare = 0.12;
constexpr int kGridPasses = 3;
// Where the search reads a tone as overtones under the filter, it and the searches after it may take
// this share each: the modulator's course is found only point by point.
constexpr double kOvertoneGridShare = 0.36;
// Where the grid searches' nearest result in samples, at most kGridLead of the target's energy off,
// is not the nearest in the spectra, a fine search follows it with this share; where D still prefers
// the best, the followed sound is refined and polished with shares of their own, and the best refined.
constexpr double kGridLead = 0.01;
constexpr double kGridFollowShare = 0.15;
constexpr double kGridFollowRefineShare = 0.1;
constexpr double kGridFollowPolishShare = 0.1;
// The followed grid result's stages in order, with what each may take: the fine search, the followed
// sound's refinement and polish, and the best's refinement.
struct GridFollow {
  std::array<long long, 4> stages;
  long long From(size_t stage) const {
    return std::accumulate(stages.begin() + static_cast<std::ptrdiff_t>(std::min(stage, stages.size())),
                           stages.end(), 0LL);
  }
};
constexpr size_t kFollowed = 3;
constexpr int kProbeRounds = 2;  // discrete changes tried one after another
constexpr int kScreenProbeRounds = 1;
constexpr double kProbeRefineShare = 0.05;
constexpr int kRefineRounds = 2;
// A followed structure of another kind at most kRunnerUpRatio farther than the best is refined once
// as well, from the polish's share, where its samples can lead the grid search and the best's cannot:
// where their squared difference from the target's is at most kSamplesLead of the target's energy.
constexpr double kRunnerUpRatio = 1.1;
constexpr double kSamplesLead = 0.3;
// Refinements and polishes after the first polish, while this share of the budget is left.
constexpr int kLaterRounds = 3;
constexpr double kLaterShare = 0.04;
// A last tuning of the frequencies alone, kept from the polish.
constexpr double kTuneShare = 0.04;
// The polish and the rounds after it have at least this share, whatever the stages before them
// spent (the grid searches and their follow may take more than the budget leaves).
constexpr double kLateShare = 0.25;
constexpr double kPresetStep = 0.08;
constexpr double kFineStep = 0.05;
constexpr double kRefineStep = 0.03;
constexpr double kCoarseFloor = 1e-2, kFineFloor = 1e-3;

// The fit's stages, in order, as the progress plans them. The grid searches and the follow of their
// nearest result count from when the samples may lead, since they take more than the budget leaves;
// the polish and the rounds after it take the rest, and at least their late share.
enum FitStage : size_t {
  kScreenStage, kRedrawStage, kFineStage, kRunnerUpStage, kRefineStage, kProbeRefineStage, kWaveStage,
  kGridStage, kGridFollowStage, kPolishStage, kFitStages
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
  // The tuning's share, which the fit keeps for its end, whatever the stages before it spend.
  const long long tuneReserve = std::max(1LL, static_cast<long long>(kTuneShare * static_cast<double>(budget)));
  BudgetTally tally(budget, options.advance, tuneReserve);
  evaluator.SetTally(&tally);
  StagePlan plan(tally, kFitStages);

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
    AddOvertonesAtThePeaks(starts, spectra, shape, Rms(target));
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
    runs.back().apart = start.apart;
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
  // The stages every fit runs, each with what it may take.
  const auto shares = [&](double part, size_t count) {
    const size_t n = std::max<size_t>(count, 1);
    return share(part, n) * static_cast<long long>(n);
  };
  const size_t redrawn = std::min(kRedrawn, runs.size());
  const size_t followed = std::min(kFollowed, runs.size());
  const auto refineEvaluations = static_cast<long long>(kRefineShare / kRefineRounds * static_cast<double>(budget));
  const auto lateShare = static_cast<long long>(kLateShare * static_cast<double>(budget));
  plan.Grant(kPolishStage, lateShare);
  plan.Grant(kRedrawStage, shares(kRedrawShare, redrawn));
  plan.Grant(kFineStage, shares(kFollowShare, followed));
  plan.Grant(kRefineStage, kRefineRounds * refineEvaluations);
  if (lowTone) plan.Grant(kWaveStage, share(kWaveShare, 1));
  // The screen's share goes to the starts every fit screens; each start apart screens on as large a
  // share of its own, which the polish goes without.
  const auto apart = std::count_if(starts.begin(), starts.end(), [](const StartSound& s) { return s.apart; });
  const long long screenShare = share(kScreenShare, starts.size() - static_cast<size_t>(apart));
  plan.Begin(kScreenStage, screenShare * static_cast<long long>(runs.size()));

  for (Run& run : runs) run.evaluations = screenShare;
  const std::vector<Run> unscreened = runs;
  search.RunAll(runs, coarseSpectra, spectra);
  std::vector<size_t> order(runs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const auto rank = [&] {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return runs[a].best < runs[b].best; });
  };
  rank();
  if (!search.Cancelled()) {
    plan.Begin(kRedrawStage, shares(kRedrawShare, redrawn));
    std::vector<Run> again;
    for (size_t k = 0; k < redrawn; ++k) {
      again.push_back(unscreened[order[k]]);
      again.back().evaluations = share(kRedrawShare, redrawn);
      // Every fit screens as many again: each place takes its draw of the shared stream, whichever
      // start holds it, so that a start apart among the best changes no later draw.
      again.back().apart = false;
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
  plan.Begin(kFineStage, shares(kFollowShare, followed));
  std::vector<Run> fine;
  for (size_t i : order) {
    Candidate c;
    runs[i].encoding.Decode(runs[i].x, c.p, c.envelopes);
    // Its discrete neighbours first: a wave or a method the start did not guess changes the most.
    c = search.Probe(c, fineSpectra, kScreenProbeRounds);
    fine.push_back(FineRun(c, runs[i].encoding.timeLimit, longestGap, kFineStep));
    fine.back().evaluations = share(kFollowShare, order.size());
  }
  const std::vector<double> followedDistances = search.RunAll(fine, fineSpectra, spectra);

  // Local refinement of the best sound, every section on its own (side by side), with D itself: a
  // tone's sweep or an envelope's points are found far sooner alone than among all the other values.
  const double timeLimit = fine.empty() ? 0 : fine.front().encoding.timeLimit;
  const auto encode = [&](const Candidate& c) {
    SoundEncoding whole = EncodeSound(c.p, c.envelopes, longestGap);
    whole.timeLimit = timeLimit;
    return whole;
  };
  const auto encodeBest = [&] { return encode({result.p, result.envelopes}); };
  // The sections' best values together, which may be nearer or farther than from.
  const auto refineFrom = [&](const Candidate& from, long long evaluations) {
    const SoundEncoding whole = encode(from);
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
    return both;
  };
  const auto refineRound = [&](long long evaluations) { refineFrom({result.p, result.envelopes}, evaluations); };
  long long gridUsed = 0;
  // What the polish and the refinements may spend, the tuning's share kept.
  const auto remaining = [&] { return budget - evaluator.Measured() - search.Spent() - gridUsed - tuneReserve; };
  const auto going = [&] { return !fine.empty() && !search.Cancelled(); };
  // Where the best sound's samples are too far from the target's for the grid search to be led by
  // them, another structure the fine search followed nearly as near may have samples that lead: a
  // narrow band at a tone's pitch sounds like the tone in the spectra, and only the tone leads on.
  const auto samplesLead = [&](const Candidate& c) {
    std::vector<float> samples;
    return renderer.Render(c.p, c.envelopes, samples) && WaveformError(target, samples) <= kSamplesLead;
  };
  const GridFollow follow{{share(kGridFollowShare, 1), share(kGridFollowRefineShare, 1),
                           share(kGridFollowPolishShare, 1), share(kGridFollowRefineShare, 1)}};
  // Where the samples lead, the grid searches may run, and the follow of their nearest result.
  const auto planGrid = [&] {
    plan.Grant(kGridStage, kGridPasses * share(kGridShare, 1));
    plan.Grant(kGridFollowStage, follow.From(0));
  };
  if (going() && followedDistances.size() == fine.size() && samplesLead({result.p, result.envelopes})) {
    planGrid();
  } else if (going() && followedDistances.size() == fine.size()) {
    const auto structure = [](const SoundParameters& p) { return std::make_pair(p.chkOn, p.MasterFilter); };
    std::optional<Candidate> runnerUp;
    double runnerUpDistance = kRunnerUpRatio * result.distance;
    for (size_t k = 0; k < fine.size(); ++k) {
      Candidate c;
      fine[k].encoding.Decode(fine[k].x, c.p, c.envelopes);
      if (structure(c.p) == structure(result.p) || followedDistances[k] > runnerUpDistance) continue;
      if (!samplesLead(c)) continue;
      runnerUp = c;
      runnerUpDistance = followedDistances[k];
    }
    if (runnerUp) {
      planGrid();
      refineFrom(*runnerUp, plan.Begin(kRunnerUpStage, refineEvaluations));
    }
  }
  for (int round = 0; round < kRefineRounds && going(); ++round) {
    refineRound(plan.Begin(kRefineStage, refineEvaluations, (kRefineRounds - round - 1) * refineEvaluations));
  }
  if (going()) {
    const Candidate probed = search.Probe({result.p, result.envelopes}, spectra, kProbeRounds);
    evaluator.SetTarget(spectra);
    const double before = result.distance;
    search.Offer(evaluator.Measure({probed}).front(), probed);
    // A section just switched on still has the values it began with.
    if (result.distance < before && going()) {
      const auto evaluations = static_cast<long long>(kProbeRefineShare * static_cast<double>(budget));
      refineRound(plan.Begin(kProbeRefineStage, evaluations));
    }
  }
  if (lowTone && going()) {
    std::vector<Run> wave;
    wave.push_back(FineRun({result.p, result.envelopes}, timeLimit, longestGap, kRefineStep));
    wave.back().wave = &target;
    wave.back().evaluations = plan.Begin(kWaveStage, share(kWaveShare, 1));
    search.RunAll(wave, spectra, spectra);
  }
  if (going()) {
    Candidate from{result.p, result.envelopes};
    bool overtonesRead = false;
    const auto passShare = [&] { return share(overtonesRead ? kOvertoneGridShare : kGridShare, 1); };
    std::optional<std::pair<GridSearchResult, double>> nearest;
    const auto followNearest = [&] {
      return nearest && nearest->first.error <= kGridLead && nearest->second > result.distance;
    };
    // Each pass as it begins, with the passes that may follow it and the follow while it may run.
    const auto searchGrid = [&](int passesAfter) {
      plan.Grant(kGridFollowStage, !nearest || followNearest() ? follow.From(0) : 0);
      plan.Begin(kGridStage, passShare(), passesAfter * passShare());
      return SearchSavedGrid(from, target, passShare(), JobCount(options.jobs), options.cancel,
                             share(kOvertoneGridShare, 1), &tally);
    };
    auto grid = searchGrid(kGridPasses - 1);
    // Where the samples are too far apart to lead, a low tone as read cycle by cycle may be near enough.
    if (!grid) {
      if (const std::optional<Candidate> read = search.WithToneRead(from)) {
        from = *read;
        grid = searchGrid(kGridPasses - 1);
      }
    }
    // A search that got nearer but not onto the target goes on from where it got, with a share of its
    // own (which the polish goes without): a tone's sweep and its envelope are each read under the
    // other, and each read is nearer once the other is. The nearest in samples is kept, with its distance.
    for (int pass = 1; grid; ++pass) {
      gridUsed += grid->used;
      evaluator.SetTarget(spectra);
      const double distance = evaluator.Measure({grid->best}).front();
      search.Offer(distance, grid->best);
      if (!nearest || grid->error < nearest->first.error) nearest = std::make_pair(*grid, distance);
      const bool moved = grid->best.p != from.p || grid->best.envelopes != from.envelopes;
      if (!moved || grid->error <= 0 || pass == kGridPasses || !going()) break;
      overtonesRead = overtonesRead || grid->overtonesRead;
      from = grid->best;
      grid = searchGrid(kGridPasses - pass - 1);
    }
    // Samples that near have the tone's sweep and a band's centre the target's, where the spectral
    // search may have kept a look-alike; but their envelopes are fitted to the samples, not to D, so
    // the spectra may not prefer them. Searched again from there, every envelope point free, with a
    // share of its own as the passes have. Where D still prefers the best, the followed sound has the
    // refinement and the polish of its own that the best has had, which the polish after may not
    // leave it, and the best is refined once more.
    if (followNearest() && going()) {
      const auto begin = [&](size_t stage) {
        return plan.Begin(kGridFollowStage, follow.stages[stage], follow.From(stage + 1));
      };
      std::vector<Run> again;
      again.push_back(FineRun(nearest->first.best, timeLimit, longestGap, kFineStep));
      again.back().evaluations = begin(0);
      const std::vector<double> distances = search.RunAll(again, fineSpectra, spectra);
      if (distances.size() == 1 && distances.front() > result.distance && going()) {
        Candidate c;
        again.front().encoding.Decode(again.front().x, c.p, c.envelopes);
        c = refineFrom(c, begin(1));
        if (going()) search.Polish(encode(c), spectra, begin(2));
        if (going()) refineRound(begin(3));
      }
    }
  }
  // The polish takes what is left, at least its late share, and ends early where no smallest step
  // improves; from there a refinement may lead on, and a polish after it, while enough is left.
  std::vector<Candidate> checkpoints;
  const auto checkpoint = [&] { checkpoints.push_back({result.p, result.envelopes}); };
  const auto spent = [&] { return evaluator.Measured() + search.Spent() + gridUsed; };
  const long long lateFrom = spent();
  const long long late = std::max(remaining(), lateShare);
  // What the polish and the rounds after it may still spend, the tuning's share kept.
  const auto lateLeft = [&] { return late - (spent() - lateFrom); };
  plan.Begin(kPolishStage, std::max(1LL, lateLeft()));
  if (going()) search.Polish(encodeBest(), spectra, std::max(1LL, lateLeft()));
  for (int round = 0; round < kLaterRounds && going() &&
                      static_cast<double>(lateLeft()) >= kLaterShare * static_cast<double>(budget);
       ++round) {
    checkpoint();
    const double before = result.distance;
    plan.Begin(kPolishStage, lateLeft());
    refineRound(lateLeft() / 2);
    search.Polish(encodeBest(), spectra, std::max(1LL, lateLeft()));
    if (result.distance >= before) break;
  }
  // The tuning has its share even where the stages before spent more than theirs.
  if (going()) {
    // The tuning's share is the tally's tail; the searches' last batches may have passed what was left.
    plan.Begin(kPolishStage, std::max(0LL, lateLeft()));
    search.TuneFrequencies({result.p, result.envelopes}, spectra, std::max(tuneReserve, lateLeft() + tuneReserve));
  }
  checkpoint();
  result.candidates = spent();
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
