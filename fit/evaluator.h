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
  // At least more candidates are still to come, and the tail after them. Where that passes the
  // total, the total grows, and the rest of the way stands for the rest of the work.
  void Expect(long long more);

 private:
  double Share(long long now) const;  // with mutex_ held

  const long long step_;
  const long long tail_;
  const std::function<void(double done)> report_;
  std::atomic<long long> count_{0};
  std::atomic<long long> next_;  // the count at which the next report is due
  std::mutex mutex_;
  long long total_;
  long long from_ = 0;   // the count at which the total last grew
  double shownFrom_ = 0;  // the share shown then
  double shown_ = 0;      // the share last reported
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
