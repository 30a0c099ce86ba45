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
// from any thread. Nothing in the search reads it, so the result never depends on when it reports.
class BudgetTally {
 public:
  BudgetTally(long long budget, std::function<void(double done)> report);
  void Add(long long count);

 private:
  const long long budget_;
  const long long step_;
  const std::function<void(double done)> report_;
  std::atomic<long long> count_{0};
  std::atomic<long long> next_;  // the count at which the next report is due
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
