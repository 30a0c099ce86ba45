// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kits/worker_pool.h"
#include "model/sound_file.h"
#include "platform/atomic_file.h"
#include "synth/render.h"

namespace boomforge {

// The number of renders a run does side by side unless told: the machine's cores.
int DefaultJobs();
// The cores this process may run on (fewer than the machine's under taskset).
int CoresAllowed();

// Runs prepared renders on worker threads (a crew from the process's pool,
// done with the queue's work once it is destroyed), without hooks; their
// results come back, in the order they finish, to the thread that submitted
// them, once their WAVs are in place. A thread puts the WAVs it wrote in place together
// (AtomicFileBatch) when it has a batch full or nothing left to render, or
// each once written where fsyncs do not wait for a disk. Of the
// renders waiting, the longest goes first, so that the last to finish are
// short ones, not one long render with every other thread idle. The same
// threads can read the sound files ahead of the submitting thread, which then
// only has to load each over the one before, in turn.
class RenderQueue {
 public:
  struct Finished {
    size_t tag = 0;
    RenderResult result;
  };

  // The threads also read and parse the sound files of readAhead, in this
  // order, at most ahead files past the last one taken (TakeRead); while
  // fewer than half of those are read, a read goes before any render. With
  // deferDirectorySync the renders leave their folder's fsync to the caller
  // (DeferDirectorySync), who must call SyncDirectory before it reports them.
  // With submitterRenders, Collect renders waiting renders (each of at most
  // 10 s) on the calling thread rather than wait for the threads: a thread
  // fewer, where the submitting thread would otherwise take a core from one
  // of them.
  explicit RenderQueue(int threads, std::vector<std::string> readAhead = {}, size_t ahead = 0,
                       bool deferDirectorySync = false, bool submitterRenders = false);
  ~RenderQueue();  // finishes every render submitted
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  // target as for AtomicFile.
  void Submit(size_t tag, RenderJob job, std::string path,
              AtomicFile::Target target = AtomicFile::kMayExist);
  // Nothing more will be submitted (nor read): each thread ends once no
  // render is left for it, rather than all waking to end in the destructor
  // when the last render is in.
  void EndSubmitting();
  // Submitted and not yet collected.
  size_t InFlight() const { return inFlight_; }
  // Submitted and not yet rendered: waiting, or being rendered. A render
  // whose WAV waits in its thread's batch is no longer one of them.
  size_t Unrendered() const { return submitted_ - rendered_.load(std::memory_order_relaxed); }
  // What Collect waits for: renders finished (their WAVs in place), or only
  // rendered (WAVs perhaps still waiting in a batch).
  enum Wait { kFinished, kRendered };
  // Every finished render, once at least least of those in flight (1 when 0)
  // have finished, or with kRendered, least more of those unrendered have been
  // rendered, or timeout passed: one wake-up for many renders. None when
  // nothing is in flight.
  std::vector<Finished> Collect(size_t least, std::chrono::milliseconds timeout, Wait wait = kFinished);
  // Whether the fsyncs of the WAVs put in place wait for a disk: yes until a
  // batch was put in place without waiting, and yes once one has waited.
  bool SyncsWaitForDisk() const { return syncs_.load(std::memory_order_acquire) != kSyncsNeverWaited; }
  // The WAVs that the threads together may hold in their batches, written and
  // not yet in place; a submitting thread that renders (it holds none) counts
  // as one of them, as the thread it stands in for.
  size_t MostHeld() const { return heldPerThread_ * static_cast<size_t>(threads_ + (submitterRenders_ ? 1 : 0)); }

  // File i of the files to read ahead; files are taken in list order, each
  // once. One that no worker has begun yet is read here.
  SoundFileData TakeRead(size_t i);

 private:
  struct Task {
    size_t tag = 0;
    int64_t samples = 0;
    RenderJob job;
    std::string path;
    AtomicFile::Target target = AtomicFile::kMayExist;
  };
  // The order of the heap of waiting renders: the longest on top, then the first submitted.
  static bool GoesAfter(const Task& a, const Task& b) {
    return a.samples != b.samples ? a.samples < b.samples : a.tag > b.tag;
  }
  static void StartWorker(void* queue);
  void Work();
  bool CanRead() const;  // with mutex_ held
  // Begins the next read, if reads may go so far ahead: its index, or none.
  std::optional<size_t> BeginRead(size_t ahead);
  void Read(size_t i);  // with mutex_ not held
  // A render on the submitting thread, counted as rendered; its WAV in place.
  Finished RenderHere(size_t tag, RenderJob& job, const std::string& path, AtomicFile::Target target);

  std::mutex mutex_;
  std::condition_variable taskReady_;
  std::condition_variable finishedReady_;
  std::condition_variable readReady_;
  std::vector<Task> tasks_;  // a heap by GoesAfter
  std::deque<Finished> finished_;
  bool stopping_ = false;
  size_t wanted_ = 0;  // finished renders the submitting thread waits for (0: not waiting)
  // Counted without mutex_, which every thread takes for tasks: a render
  // takes it only to wake the submitting thread waiting for renderedWanted_
  // (0: not waiting). Both sequentially consistent: of a thread that counts
  // a render and then reads renderedWanted_, and the submitting thread that
  // sets renderedWanted_ and then reads the count, one sees the other.
  std::atomic<size_t> rendered_{0};
  std::atomic<size_t> renderedWanted_{0};
  size_t submitted_ = 0;  // touched by the submitting thread only
  size_t inFlight_ = 0;   // the same
  bool ended_ = false;    // the same; a later Submit renders at once
  // A file read ahead, handed on without mutex_: its reader fills it and
  // then sets ready (release), the submitting thread takes it once it sees
  // ready (acquire). Waiting for one, that thread names it in readWaited_
  // first; ready and readWaited_ are sequentially consistent for the same
  // reason as rendered_.
  struct ReadSlot {
    std::optional<SoundFileData> file;
    std::exception_ptr error;
    std::atomic<bool> ready{false};
  };
  static constexpr size_t kNoRead = SIZE_MAX;
  std::vector<std::string> readPaths_;
  std::vector<ReadSlot> reads_;
  // The next file to begin reading: claimed by a compare-and-swap, as the
  // submitting thread claims one without mutex_.
  std::atomic<size_t> nextRead_{0};
  std::atomic<size_t> readsTaken_{0};  // only bounds how far reads go ahead: relaxed
  std::atomic<size_t> readWaited_{kNoRead};
  size_t readAhead_ = 0;
  bool deferDirectorySync_ = false;
  bool submitterRenders_ = false;
  size_t heldPerThread_ = 0;  // WAVs a thread puts in place together, at most
  enum Syncs { kSyncsUnknown, kSyncsNeverWaited, kSyncsWaited };
  std::atomic<int> syncs_{kSyncsUnknown};
  RenderScratch ownScratch_;  // for the submitting thread's renders
  int threads_ = 0;
  // Last, so that its threads are done before any other member goes.
  WorkerCrew crew_;
};

// Hands values on in the order of their tags (0, 1, 2, ...), whichever comes
// first, so that what a run reports does not depend on timing.
template <typename T>
class InTagOrder {
 public:
  template <typename Report>
  void Add(size_t tag, T value, Report&& report) {
    early_.emplace(tag, std::move(value));
    for (auto next = early_.begin(); next != early_.end() && next->first == next_;
         next = early_.erase(next)) {
      report(next_++, next->second);
    }
  }

 private:
  std::map<size_t, T> early_;
  size_t next_ = 0;
};

}  // namespace boomforge
