// SPDX-License-Identifier: MIT
// The process's worker threads: kept parked between runs, woken by the next.

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kits/worker_pool.h"

namespace boomforge {
namespace {

// The threads that ran a crew's work, each once; with hold, each stays at its
// work until Release.
class Seen {
 public:
  explicit Seen(bool hold = false) : held_(hold) {}

  static void Work(void* self) { static_cast<Seen*>(self)->Ran(); }

  void Release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  // Once count threads are at the work.
  void WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait(lock, [&] { return runs_ >= count; });
  }
  std::set<pthread_t> threads() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  size_t runs() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
  }

 private:
  void Ran() {
    std::unique_lock<std::mutex> lock(mutex_);
    threads_.insert(::pthread_self());
    ++runs_;
    arrived_.notify_all();
    released_.wait(lock, [this] { return !held_; });
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable released_;
  bool held_;
  size_t runs_ = 0;
  std::set<pthread_t> threads_;
};

// Runs a crew of count threads to the end of its work.
std::set<pthread_t> RunCrew(int count) {
  Seen seen;
  WorkerCrew crew;
  EXPECT_EQ(crew.Start(count, &Seen::Work, &seen), count);
  crew.Join();
  EXPECT_EQ(seen.runs(), static_cast<size_t>(count));
  return seen.threads();
}

TEST(WorkerPoolTest, ALaterRunWakesTheThreadsOfTheRunBefore) {
  EndParkedThreads();
  const size_t created = PooledThreadsCreated();
  const std::set<pthread_t> first = RunCrew(3);
  EXPECT_EQ(first.size(), 3u);
  // Every thread parked once the crew is joined: all of them end here.
  EXPECT_EQ(PooledThreads(), 3u);
  const std::set<pthread_t> second = RunCrew(3);
  EXPECT_EQ(second, first);
  EXPECT_EQ(PooledThreadsCreated(), created + 3);
  EndParkedThreads();
  EXPECT_EQ(PooledThreads(), 0u);
  // Ended for good: the next run creates its threads.
  RunCrew(2);
  EXPECT_EQ(PooledThreadsCreated(), created + 5);
}

// The pool grows to the most threads asked for at once, and no further.
TEST(WorkerPoolTest, ThePoolHoldsTheMostThreadsAskedForAtOnce) {
  EndParkedThreads();
  const size_t created = PooledThreadsCreated();
  struct Step {
    int threads;
    size_t pooled;  // after the run
  };
  const Step steps[] = {{3, 3}, {5, 5}, {2, 5}, {5, 5}, {1, 5}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.threads);
    RunCrew(step.threads);
    EXPECT_EQ(PooledThreads(), step.pooled);
    EXPECT_EQ(PooledThreadsCreated(), created + step.pooled);
  }
  EndParkedThreads();
}

// Two runs at once (two kits rendered by two threads) each get threads of
// their own, and later runs share them out again.
TEST(WorkerPoolTest, CrewsAtOnceEachHaveThreadsOfTheirOwn) {
  EndParkedThreads();
  RunCrew(3);  // parked, to be shared out
  const size_t created = PooledThreadsCreated();
  Seen a(true);
  Seen b(true);
  {
    WorkerCrew crewA;
    WorkerCrew crewB;
    ASSERT_EQ(crewA.Start(2, &Seen::Work, &a), 2);
    ASSERT_EQ(crewB.Start(3, &Seen::Work, &b), 3);
    a.WaitFor(2);
    b.WaitFor(3);
    EXPECT_EQ(PooledThreads(), 5u);
    EXPECT_EQ(PooledThreadsCreated(), created + 2);
    a.Release();
    b.Release();
  }
  std::set<pthread_t> all = a.threads();
  const std::set<pthread_t> ofB = b.threads();
  all.insert(ofB.begin(), ofB.end());
  EXPECT_EQ(all.size(), 5u);
  EXPECT_EQ(RunCrew(5), all);
  EndParkedThreads();
}

TEST(WorkerPoolTest, AThreadParkedPastTheExpiryEnds) {
  EndParkedThreads();
  RunCrew(2);
  ASSERT_EQ(PooledThreads(), 2u);
  SetParkedThreadExpiry(std::chrono::milliseconds(1));
  // Polled: the threads end on their own, a millisecond after the expiry is set.
  for (int i = 0; i < 10000 && PooledThreads() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(PooledThreads(), 0u);
  SetParkedThreadExpiry(std::chrono::seconds(30));
  const size_t created = PooledThreadsCreated();
  RunCrew(2);
  EXPECT_EQ(PooledThreadsCreated(), created + 2);
  EndParkedThreads();
}

void CountRun(void* runs) { static_cast<std::atomic<int>*>(runs)->fetch_add(1); }

// Runs that take threads while they expire: each still gets every thread it
// asked for, each thread runs the work once, and none is left over.
TEST(WorkerPoolTest, RunsTakeThreadsAsTheyExpire) {
  EndParkedThreads();
  SetParkedThreadExpiry(std::chrono::milliseconds(0));
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> runs{0};
    WorkerCrew crew;
    ASSERT_EQ(crew.Start(3, &CountRun, &runs), 3);
    crew.Join();
    ASSERT_EQ(runs.load(), 3);
    ASSERT_LE(PooledThreads(), 3u);
  }
  SetParkedThreadExpiry(std::chrono::seconds(30));
  EndParkedThreads();
  EXPECT_EQ(PooledThreads(), 0u);
}

}  // namespace
}  // namespace boomforge
