// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fit/distance.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {

struct Candidate {
  SoundParameters p;
  EnvelopeTable envelopes;
};

// Counts the candidates rendered against the fit's budget and reports the share spent now and then,
// from any thread, never less than the last. Nothing in the search reads it, so the result never
// depends on when it reports.
class BudgetTally {
 public:
  // tail: what the fit keeps for its end, wherever the stages before it overrun.
  BudgetTally(long long budget, std::function<void(double done)> report, long long tail = 0);
  void Add(long long count);
  // The stage running may take more candidates from now on.
  void Expect(long long more);
  // The stages after the one running may take more candidates, as far as the fit knows now: a stage
  // that may still be granted counts until the fit knows it will not run.
  void Ahead(long long more);

 private:
  double Share(long long now) const;  // with mutex_ held
  // The total is the budget, or where the work planned passes it, the work planned: what is spent, the
  // running stage's rest, the stages ahead and the tail. Where it changes, the rest of the way stands
  // for the rest of the work. With mutex_ held.
  void Replan();

  const long long budget_;
  const long long step_;
  const long long tail_;
  const std::function<void(double done)> report_;
  std::atomic<long long> count_{0};
  std::atomic<long long> next_;  // the count at which the next report is due
  std::mutex mutex_;
  long long total_;
  long long end_ = 0;    // the count at which the running stage's grant ends
  long long ahead_ = 0;  // what the stages after it may take
  long long from_ = 0;   // the count at which the total last changed
  double shownFrom_ = 0;  // the share shown then
  double shown_ = 0;      // the share last reported
};

// What a fit's stages still to come may take, for its tally: the stage running from its start, and
// the stages after it, each counted from when the fit knows it may run until the fit knows it will not.
class StagePlan {
 public:
  StagePlan(BudgetTally& tally, size_t stages) : tally_(tally), grants_(stages, 0) {}
  // stage, not begun yet, may take candidates in all (0: it will not run).
  void Grant(size_t stage, long long candidates);
  // stage begins: it may take now candidates from now on, and rest after them. Gives now.
  long long Begin(size_t stage, long long now, long long rest = 0);

 private:
  BudgetTally& tally_;
  std::vector<long long> grants_;
  size_t running_ = 0;
};

// Measures candidates against one target on a fixed number of threads. Each result depends only
// on its candidate, never on which thread measured it or when.
class Evaluator {
 public:
  Evaluator(const Spectra& target, int jobs);
  ~Evaluator();
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  static constexpr double kFailedRender = 100.0;  // the distance of a candidate that does not render

  // D(candidate, target) for each candidate, in order; withinTarget: the search's distance, the mean
  // over the target's own frames (DistanceMeter::SearchDistance).
  std::vector<double> Measure(const std::vector<Candidate>& candidates, bool withinTarget = true);
  // What Measure measures against from now on (the same target, another floor); kept by reference.
  void SetTarget(const Spectra& target) { target_ = &target; }
  long long Measured() const { return measured_; }
  // Where the candidates measured are also counted for the progress; none by default.
  void SetTally(BudgetTally* tally) { tally_ = tally; }
  BudgetTally* Tally() const { return tally_; }

 private:
  void Work();

  const Spectra* target_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::vector<Candidate>* batch_ = nullptr;
  std::vector<double>* results_ = nullptr;
  size_t next_ = 0, finished_ = 0;
  bool withinTarget_ = true;
  unsigned round_ = 0;
  bool stop_ = false;
  long long measured_ = 0;
  BudgetTally* tally_ = nullptr;
};

// The number of threads to use for jobs (0: every core).
int JobCount(int jobs);

}  // namespace boomforge
