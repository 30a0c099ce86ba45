// SPDX-License-Identifier: MIT
#include "kits/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace boomforge {

namespace {

// A render, or the read of a sound file, takes under 192 KiB (a read keeps
// 64 KiB on the stack). Small enough that the C library keeps the stacks of
// ended threads for new ones (up to 40 MB): of 8 MB stacks, each was mapped
// afresh and unmapped again, about 25 us of the calling thread's each way.
constexpr size_t kWorkerStack = 2 << 20;

}  // namespace

// One of the pool's threads, or a slot for one.
struct PoolThread {
  std::condition_variable wake;
  // The pool's mutex guards the rest.
  WorkerCrew* crew = nullptr;  // handed by a run; none while parked
  bool end = false;            // told to end by EndParkedThreads, which joins it
  pthread_t id{};

  static void* Run(void* self);
};

namespace {

struct Pool {
  std::mutex mutex;
  // Slots are kept for good, so that a run which wakes a thread after
  // handing it work (without the mutex) never reaches freed memory, only a
  // thread that takes the wake-up for a spurious one: as many slots as there
  // were threads at once.
  std::deque<PoolThread> slots;
  std::vector<PoolThread*> unused;
  std::vector<PoolThread*> parked;  // the last parked last
  size_t threads = 0;
  size_t created = 0;
  std::chrono::milliseconds expiry{30000};
};

// Never destroyed: at exit, parked threads still wait on its mutex and
// condition variables (whose destruction would wait for them).
Pool& ThePool() {
  static union Kept {
    Pool pool;
    Kept() : pool() {}
    ~Kept() {}
  } kept;
  return kept.pool;
}

}  // namespace

void* PoolThread::Run(void* slot) {
  PoolThread& self = *static_cast<PoolThread*>(slot);
  Pool& pool = ThePool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  self.id = ::pthread_self();
  for (;;) {
    WorkerCrew* const crew = self.crew;
    lock.unlock();
    crew->work_(crew->context_);
    lock.lock();
    self.crew = nullptr;
    // Parked before its crew hears that the work is done: a run that follows
    // finds it, and the pool never has more threads than were asked for at once.
    pool.parked.push_back(&self);
    lock.unlock();
    crew->EndOne();  // the crew may be gone from here on
    lock.lock();
    const auto parkedAt = std::chrono::steady_clock::now();
    while (self.crew == nullptr && !self.end) {
      // A run takes a parked thread and hands it work in one hold of the
      // mutex: one with nothing handed to it past the expiry is still parked.
      if (self.wake.wait_until(lock, parkedAt + pool.expiry) == std::cv_status::timeout &&
          self.crew == nullptr && !self.end &&
          std::chrono::steady_clock::now() >= parkedAt + pool.expiry) {
        pool.parked.erase(std::find(pool.parked.begin(), pool.parked.end(), &self));
        --pool.threads;
        ::pthread_detach(self.id);
        self.end = true;
      }
    }
    if (self.end) break;
  }
  pool.unused.push_back(&self);
  return nullptr;
}

int WorkerCrew::Start(int count, Work work, void* context) {
  work_ = work;
  context_ = context;
  {
    // Counted down by each thread as its work ends; less those never started, below.
    const std::lock_guard<std::mutex> lock(mutex_);
    running_ = count;
  }
  Pool& pool = ThePool();
  std::vector<PoolThread*> handed;
  handed.reserve(static_cast<size_t>(std::max(0, count)));
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    while (handed.size() < static_cast<size_t>(std::max(0, count)) && !pool.parked.empty()) {
      PoolThread* const parked = pool.parked.back();
      pool.parked.pop_back();
      parked->crew = this;
      handed.push_back(parked);
    }
  }
  // In the order the threads are needed, each on its own condition variable.
  for (PoolThread* const parked : handed) parked->wake.notify_one();

  int started = static_cast<int>(handed.size());
  if (started < count) {
    pthread_attr_t attributes;
    const bool small = ::pthread_attr_init(&attributes) == 0;
    if (small) ::pthread_attr_setstacksize(&attributes, kWorkerStack);
    for (; started < count; ++started) {
      PoolThread* slot = nullptr;
      {
        const std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.unused.empty()) {
          slot = &pool.slots.emplace_back();
        } else {
          slot = pool.unused.back();
          pool.unused.pop_back();
        }
        slot->crew = this;
        slot->end = false;
        ++pool.threads;
        ++pool.created;
      }
      pthread_t id;
      if (::pthread_create(&id, small ? &attributes : nullptr, &PoolThread::Run, slot) != 0) {
        const std::lock_guard<std::mutex> lock(pool.mutex);
        pool.unused.push_back(slot);
        --pool.threads;
        --pool.created;
        break;
      }
    }
    if (small) ::pthread_attr_destroy(&attributes);
  }
  if (started < count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    running_ -= count - started;
  }
  return started;
}

void WorkerCrew::Join() {
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [this] { return running_ <= 0; });
}

void WorkerCrew::EndOne() {
  // Notified with the mutex held: Join cannot return, and the crew be
  // destroyed, before the notify is done.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (--running_ == 0) ended_.notify_all();
}

size_t PooledThreads() {
  Pool& pool = ThePool();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.threads;
}

size_t PooledThreadsCreated() {
  Pool& pool = ThePool();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.created;
}

void EndParkedThreads() {
  Pool& pool = ThePool();
  std::vector<pthread_t> ending;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    for (PoolThread* const parked : pool.parked) {
      parked->end = true;
      ending.push_back(parked->id);
      parked->wake.notify_one();
    }
    pool.threads -= pool.parked.size();
    pool.parked.clear();
  }
  for (const pthread_t thread : ending) ::pthread_join(thread, nullptr);
}

void SetParkedThreadExpiry(std::chrono::milliseconds expiry) {
  Pool& pool = ThePool();
  const std::lock_guard<std::mutex> lock(pool.mutex);
  pool.expiry = expiry;
  for (PoolThread* const parked : pool.parked) parked->wake.notify_one();
}

}  // namespace boomforge
