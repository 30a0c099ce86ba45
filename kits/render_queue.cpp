// SPDX-License-Identifier: MIT
#include "kits/render_queue.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace boomforge {

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

RenderQueue::RenderQueue(int threads) {
  const int count = std::max(1, threads);
  workers_.reserve(static_cast<size_t>(count));
  try {
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for; with none, Submit renders at once.
  }
}

RenderQueue::~RenderQueue() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  taskReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void RenderQueue::Submit(size_t tag, RenderJob job, std::string path) {
  ++inFlight_;
  if (workers_.empty()) {
    Finished done{tag, RunRender(job, path)};
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(std::move(done));
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back({tag, std::move(job), std::move(path)});
  }
  taskReady_.notify_one();
}

std::optional<RenderQueue::Finished> RenderQueue::Collect(std::chrono::milliseconds timeout) {
  if (inFlight_ == 0) return std::nullopt;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!finishedReady_.wait_for(lock, timeout, [this] { return !finished_.empty(); })) {
    return std::nullopt;
  }
  Finished done = std::move(finished_.front());
  finished_.pop_front();
  --inFlight_;
  return done;
}

void RenderQueue::Work() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      taskReady_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Every task submitted is rendered, even when stopping.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    Finished done{task.tag, RunRender(task.job, task.path)};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(done));
    }
    finishedReady_.notify_all();
  }
}

}  // namespace boomforge
