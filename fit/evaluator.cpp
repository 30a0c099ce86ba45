// SPDX-License-Identifier: MIT
#include "fit/evaluator.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "fit/candidate_render.h"

namespace boomforge {

// Measures batches of candidate sounds against one target on a pool of threads, and turns the
// number measured into a progress share. The caller hands over a batch and blocks while the
// workers take candidates by index, render them and store each distance at the same index. Batch
// state is shared under one mutex, which is released while a candidate is rendered and measured.
// Each finished batch is added to the tally, whose expected total is replanned as stages begin or
// are granted more.
int JobCount(int jobs) {
  if (jobs > 0) return jobs;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

BudgetTally::BudgetTally(long long budget, std::function<void(double done)> report, long long tail)
    : budget_(std::max(1LL, budget)),
      step_(std::max(1LL, budget_ / 200)),
      tail_(std::max(0LL, tail)),
      report_(std::move(report)),
      next_(step_),
      total_(budget_) {}

// Maps the counts from from_ to total_ onto the shares from shownFrom_ to 1. With from_ 250,
// total_ 1250 and shownFrom_ 0.25, a count of 750 gives 0.25 + 0.75 * 0.5 = 0.625.
double BudgetTally::Share(long long now) const {
  if (total_ <= from_) return 1.0;
  const double rest = static_cast<double>(now - from_) / static_cast<double>(total_ - from_);
  return std::clamp(shownFrom_ + (1.0 - shownFrom_) * rest, 0.0, 1.0);
}

void BudgetTally::Add(long long count) {
  const long long now = count_ += count;
  long long due = next_.load();
  // One thread reports each step passed; the others go on.
  if (now < due || !next_.compare_exchange_strong(due, now + step_) || !report_) return;
  std::lock_guard lock(mutex_);
  // Threads can arrive here out of order; the maximum keeps the reported share from falling.
  shown_ = std::max(shown_, Share(now));
  report_(shown_);
}

void BudgetTally::Expect(long long more) {
  std::lock_guard lock(mutex_);
  end_ = count_.load() + std::max(0LL, more);
  Replan();
}

void BudgetTally::Ahead(long long more) {
  std::lock_guard lock(mutex_);
  ahead_ = std::max(0LL, more);
  Replan();
}

void BudgetTally::Replan() {
  const long long now = count_.load();
  const long long total = std::max(budget_, std::max(now, end_) + ahead_ + tail_);
  if (total == total_) return;
  // Must come before from_ and total_ change, since Share reads the old plan; the new one
  // continues from this point without a jump.
  shownFrom_ = std::max(shown_, Share(now));
  from_ = now;
  total_ = total;
}

void StagePlan::Grant(size_t stage, long long candidates) {
  grants_.at(stage) = candidates;
  // Sums from the running stage on, so grants of earlier stages no longer count as work ahead.
  tally_.Ahead(std::accumulate(grants_.begin() + static_cast<std::ptrdiff_t>(running_), grants_.end(), 0LL));
}

long long StagePlan::Begin(size_t stage, long long now, long long rest) {
  running_ = stage;
  tally_.Expect(now);
  Grant(stage, rest);
  return now;
}

Evaluator::Evaluator(const Spectra& target, int jobs) : target_(&target) {
  for (int i = 0; i < JobCount(jobs); ++i) threads_.emplace_back([this] { Work(); });
}

Evaluator::~Evaluator() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a worker about to sleep cannot miss the wake-up.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::vector<double> Evaluator::Measure(const std::vector<Candidate>& candidates, bool withinTarget) {
  std::vector<double> results(candidates.size(), kFailedRender);
  if (candidates.empty()) return results;
  std::unique_lock lock(mutex_);
  batch_ = &candidates;
  results_ = &results;
  next_ = 0;
  finished_ = 0;
  withinTarget_ = withinTarget;
  ++round_;
  wake_.notify_all();
  // Workers write through pointers to the caller's batch and this local vector, so neither may go
  // away before the last result is in.
  done_.wait(lock, [&] { return finished_ == candidates.size(); });
  batch_ = nullptr;
  results_ = nullptr;
  measured_ += static_cast<long long>(candidates.size());
  if (tally_ != nullptr) tally_->Add(static_cast<long long>(candidates.size()));
  return results;
}

void Evaluator::Work() {
  CandidateRenderer renderer;
  DistanceMeter meter;
  std::vector<float> samples;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (batch_ != nullptr && next_ < batch_->size()); });
    if (stop_) return;
    const size_t i = next_++;
    const Candidate& c = (*batch_)[i];
    const bool withinTarget = withinTarget_;
    const Spectra& target = *target_;
    // The index and the batch's settings were taken under the lock; the slow part runs without it,
    // on this thread's own renderer and meter.
    lock.unlock();
    double d = kFailedRender;
    if (renderer.Render(c.p, c.envelopes, samples)) {
      d = withinTarget ? meter.SearchDistance(target, samples.data(), samples.size())
                       : meter.Distance(target, samples.data(), samples.size());
    }
    lock.lock();
    (*results_)[i] = d;
    if (++finished_ == batch_->size()) done_.notify_all();
  }
}

}  // namespace boomforge
