// SPDX-License-Identifier: MIT
#include "kits/render_queue.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/atomic_file.h"

namespace boomforge {

namespace {

// The WAVs that all threads together hold open, written and not yet in place:
// far below the usual limit of 1024 open files.
constexpr size_t kMostHeldFiles = 256;

// The longest render the submitting thread takes on itself (Collect): about
// 6 ms here for the costliest sounds of this length, so that a window which
// pumps its events between Collects stays responsive.
constexpr int64_t kMostSamplesHere = 10 * 44100;

// About 20 us of trying (a pause is about 10 ns on older cores, 40 on newer).
constexpr int kLockTries = 2000;

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Locks mutex, trying for a while before sleeping on it: it is held for well
// under a microsecond at a time, while a thread that sleeps on it waits for
// the scheduler to wake it (0.1-1 ms measured, with every core busy).
std::unique_lock<std::mutex> LockSoon(std::mutex& mutex) {
  for (int i = 0; i < kLockTries; ++i) {
    if (mutex.try_lock()) return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
    SpinPause();
  }
  return std::unique_lock<std::mutex>(mutex);
}

}  // namespace

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int CoresAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return DefaultJobs();
  return std::max(1, CPU_COUNT(&set));
}

RenderQueue::RenderQueue(int threads, std::vector<std::string> readAhead, size_t ahead,
                         bool deferDirectorySync, bool submitterRenders)
    : readPaths_(std::move(readAhead)),
      reads_(readPaths_.size()),
      readAhead_(std::max<size_t>(1, ahead)),
      deferDirectorySync_(deferDirectorySync),
      submitterRenders_(submitterRenders) {
  const int count = std::max(1, threads);
  heldPerThread_ =
      std::clamp<size_t>(kMostHeldFiles / static_cast<size_t>(count), 1, AtomicFileBatch::kMostFiles);
  // Fewer threads than asked for; with none, Submit renders at once.
  threads_ = crew_.Start(count, &StartWorker, this);
}

void RenderQueue::StartWorker(void* queue) { static_cast<RenderQueue*>(queue)->Work(); }

RenderQueue::~RenderQueue() {
  EndSubmitting();
  crew_.Join();
}

void RenderQueue::EndSubmitting() {
  if (ended_) return;
  ended_ = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  taskReady_.notify_all();
}

void RenderQueue::Submit(size_t tag, RenderJob job, std::string path, AtomicFile::Target target) {
  ++inFlight_;
  if (threads_ == 0 || ended_) {
    ++submitted_;
    Finished done = RenderHere(tag, job, path, target);
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(std::move(done));
    return;
  }
  ++submitted_;
  {
    const auto lock = LockSoon(mutex_);
    const int64_t samples = job.samples();
    tasks_.push_back({tag, samples, std::move(job), std::move(path), target});
    std::push_heap(tasks_.begin(), tasks_.end(), GoesAfter);
  }
  taskReady_.notify_one();
}

RenderQueue::Finished RenderQueue::RenderHere(size_t tag, RenderJob& job, const std::string& path,
                                              AtomicFile::Target target) {
  Finished done{tag, {}};
  {
    std::optional<DeferDirectorySync> deferred;
    if (deferDirectorySync_) deferred.emplace();
    done.result = RunRender(job, path, {}, ownScratch_, target);
  }
  rendered_.fetch_add(1);
  return done;
}

std::vector<RenderQueue::Finished> RenderQueue::Collect(size_t least, std::chrono::milliseconds timeout,
                                                        Wait wait) {
  std::vector<Finished> done;
  if (inFlight_ == 0) return done;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t rendered = rendered_.load();
  const bool byRendered = wait == kRendered && submitted_ > rendered;
  const size_t wanted = byRendered ? rendered + std::clamp<size_t>(least, 1, submitted_ - rendered)
                                   : std::clamp<size_t>(least, 1, inFlight_);
  const auto enough = [&] { return byRendered ? rendered_.load() >= wanted : finished_.size() >= wanted; };
  // Rather than wait, this thread renders too, the longest first as the
  // threads take them, while the longest waiting is short enough; its WAVs
  // go in place one at a time.
  while (submitterRenders_ && !enough() && !tasks_.empty() &&
         tasks_.front().samples <= kMostSamplesHere && std::chrono::steady_clock::now() < deadline) {
    std::pop_heap(tasks_.begin(), tasks_.end(), GoesAfter);
    Task task = std::move(tasks_.back());
    tasks_.pop_back();
    lock.unlock();
    Finished here = RenderHere(task.tag, task.job, task.path, task.target);
    lock.lock();
    finished_.push_back(std::move(here));
  }
  if (byRendered) {
    renderedWanted_.store(wanted);
    finishedReady_.wait_until(lock, deadline, enough);
    renderedWanted_.store(0);
  } else {
    wanted_ = wanted;
    finishedReady_.wait_until(lock, deadline, enough);
    wanted_ = 0;
  }
  done.reserve(finished_.size());
  for (Finished& finished : finished_) done.push_back(std::move(finished));
  finished_.clear();
  inFlight_ -= done.size();
  return done;
}

bool RenderQueue::CanRead() const {
  const size_t next = nextRead_.load(std::memory_order_relaxed);
  return next < readPaths_.size() &&
         next < readsTaken_.load(std::memory_order_relaxed) + readAhead_;
}

std::optional<size_t> RenderQueue::BeginRead(size_t ahead) {
  size_t next = nextRead_.load(std::memory_order_relaxed);
  do {
    if (next >= readPaths_.size() || next >= readsTaken_.load(std::memory_order_relaxed) + ahead) {
      return std::nullopt;
    }
    // Relaxed: the slot is handed on by its ready flag, not by this count.
  } while (!nextRead_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed));
  return next;
}

void RenderQueue::Read(size_t i) {
  ReadSlot& slot = reads_[i];
  try {
    slot.file = ParseSoundFile(readPaths_[i]);
  } catch (...) {
    slot.error = std::current_exception();
  }
  slot.ready.store(true);
  if (readWaited_.load() == i) {
    // The waiter looks at ready and falls asleep under mutex_: taken once
    // here, the notify cannot come between the two.
    { const std::lock_guard<std::mutex> lock(mutex_); }
    readReady_.notify_one();
  }
}

SoundFileData RenderQueue::TakeRead(size_t i) {
  ReadSlot& slot = reads_[i];
  size_t unbegun = i;
  if (nextRead_.compare_exchange_strong(unbegun, i + 1, std::memory_order_relaxed)) {
    // Nobody has begun it: faster here than waking a worker.
    Read(i);
  } else if (!slot.ready.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> lock(mutex_);
    readWaited_.store(i);
    readReady_.wait(lock, [&slot] { return slot.ready.load(); });
    readWaited_.store(kNoRead, std::memory_order_relaxed);
  }
  std::optional<SoundFileData> file = std::move(slot.file);
  const std::exception_ptr error = std::move(slot.error);
  slot.file.reset();
  // No thread is woken for the next read: a busy one takes it between
  // renders, and one that nobody took by then is read here.
  readsTaken_.store(i + 1, std::memory_order_relaxed);
  if (error) std::rethrow_exception(error);
  return std::move(*file);
}

void RenderQueue::Work() {
  std::optional<DeferDirectorySync> deferred;
  if (deferDirectorySync_) deferred.emplace();
  RenderScratch scratch;
  // The WAVs this thread wrote whole, put in place together (or each once
  // written, where fsyncs never wait); their renders are handed back only then.
  BatchedRenders<size_t> held(heldPerThread_);
  const auto putInPlace = [&] {
    std::vector<Finished> done;
    held.PutInPlace([&](size_t tag, RenderResult& result) { done.push_back({tag, std::move(result)}); });
    if (held.WaitedForDisk()) {
      syncs_.store(kSyncsWaited, std::memory_order_release);
    } else {
      int unknown = kSyncsUnknown;
      syncs_.compare_exchange_strong(unknown, kSyncsNeverWaited, std::memory_order_acq_rel);
    }
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (Finished& one : done) finished_.push_back(std::move(one));
      wake = wanted_ > 0 && finished_.size() >= wanted_;
    }
    if (wake) finishedReady_.notify_all();
  };
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock = LockSoon(mutex_);
      if (!held.empty() && tasks_.empty()) {
        // Nothing to render meanwhile.
        lock.unlock();
        putInPlace();
        continue;
      }
      taskReady_.wait(lock, [this] { return stopping_ || CanRead() || !tasks_.empty(); });
      // A read goes first while few are ready ahead of the submitting thread.
      if (!stopping_) {
        const std::optional<size_t> read = BeginRead(tasks_.empty() ? readAhead_ : readAhead_ / 2);
        if (read) {
          lock.unlock();
          Read(*read);
          continue;
        }
      }
      // Every task submitted is rendered, even when stopping. (The read
      // seen above may have been begun by the submitting thread meanwhile.)
      if (tasks_.empty()) {
        if (stopping_) return;
        continue;
      }
      std::pop_heap(tasks_.begin(), tasks_.end(), GoesAfter);
      task = std::move(tasks_.back());
      tasks_.pop_back();
    }
    held.Run(task.tag, [&](AtomicFileBatch* batch) {
      return RunRender(task.job, task.path, {}, scratch, task.target, batch);
    });
    const size_t rendered = rendered_.fetch_add(1) + 1;
    const size_t wanted = renderedWanted_.load();
    if (wanted > 0 && rendered >= wanted) {
      // As in Read: the submitting thread looks at rendered_ and falls asleep under mutex_.
      { const std::lock_guard<std::mutex> lock(mutex_); }
      finishedReady_.notify_all();
    }
    // Where fsyncs never wait for a disk, a batch saves nothing, and WAVs
    // held to the end would be linked together by every thread at once,
    // each waiting for the folder's lock (33 us a link at 15 threads, 4 us
    // alone): each goes in place once written.
    if (held.Full() || !SyncsWaitForDisk()) putInPlace();
  }
}

}  // namespace boomforge
