// SPDX-License-Identifier: MIT
#pragma once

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
};

// The number of threads to use for jobs (0: every core).
int JobCount(int jobs);

}  // namespace boomforge
