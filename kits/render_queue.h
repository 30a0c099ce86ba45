// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "synth/render.h"

namespace boomforge {

// The number of renders a run does side by side unless told: the machine's cores.
int DefaultJobs();

// Runs prepared renders on worker threads, without hooks; their results come
// back, in the order they finish, to the thread that submitted them.
class RenderQueue {
 public:
  struct Finished {
    size_t tag = 0;
    RenderResult result;
  };

  explicit RenderQueue(int threads);
  ~RenderQueue();  // finishes every render submitted
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  void Submit(size_t tag, RenderJob job, std::string path);
  // Submitted and not yet collected.
  size_t InFlight() const { return inFlight_; }
  // A finished render, waiting at most timeout; none when nothing is in flight.
  std::optional<Finished> Collect(std::chrono::milliseconds timeout);

 private:
  struct Task {
    size_t tag = 0;
    RenderJob job;
    std::string path;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable taskReady_;
  std::condition_variable finishedReady_;
  std::deque<Task> tasks_;
  std::deque<Finished> finished_;
  bool stopping_ = false;
  size_t inFlight_ = 0;  // touched by the submitting thread only
  std::vector<std::thread> workers_;
};

}  // namespace boomforge
