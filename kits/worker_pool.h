// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace boomforge {

// Threads lent to one run by the process's pool of worker threads. A thread
// whose work is done parks in the pool, and the next run (a window renders
// kits again and again) wakes it instead of creating one: a new thread costs
// the caller about 25 us and starts late, on its creator's busy core. A
// thread parked for long ends (SetParkedThreadExpiry).
class WorkerCrew {
 public:
  using Work = void (*)(void* context);

  WorkerCrew() = default;
  ~WorkerCrew() { Join(); }
  WorkerCrew(const WorkerCrew&) = delete;
  WorkerCrew& operator=(const WorkerCrew&) = delete;

  // Runs work(context) once on each of count threads: parked ones first, the
  // rest created (with 2 MB stacks). Gives how many took it: fewer where a
  // thread cannot be created. Once per crew.
  int Start(int count, Work work, void* context);
  // Waits until every thread started has returned from its work.
  void Join();

 private:
  friend struct PoolThread;
  void EndOne();

  Work work_ = nullptr;
  void* context_ = nullptr;
  std::mutex mutex_;
  std::condition_variable ended_;
  int running_ = 0;  // with mutex_ held
};

// The pool's threads, at work or parked.
size_t PooledThreads();
// Threads the pool has created since the process began.
size_t PooledThreadsCreated();
// Ends every parked thread and waits until each is gone: the next run creates
// its threads afresh, as the first run of a process does.
void EndParkedThreads();
// How long a thread stays parked before it ends: 30 s unless set.
void SetParkedThreadExpiry(std::chrono::milliseconds expiry);

}  // namespace boomforge
