// SPDX-License-Identifier: MIT
// The order in which a render queue takes the renders waiting for a thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kits/render_queue.h"
#include "kits/worker_pool.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "platform/atomic_file.h"
#include "tests/file_faults.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

// A tone of about this many samples.
RenderJob ToneOf(int samples, EngineState& state) {
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  const std::string text = "[General]\nVersion=Boomforge v1.0\n[Tone]\nOn=1\nEnvelope=0,100 " +
                           std::to_string(samples) + ",0\n";
  EXPECT_TRUE(LoadSoundText(text, p, e));
  return PrepareRender(p, e, state);
}

TEST(RenderQueueTest, OfTheRendersWaitingTheLongestGoesFirst) {
  const testing::TempDir temp("boomforge-queue-");
  const fs::path& dir = temp.path();

  // The first keeps the one thread busy for far longer than the others take
  // to be submitted, so that they all wait; equal lengths go in turn.
  const std::vector<int> lengths = {4000000, 4000, 90000, 30000, 90000, 1200};
  const std::vector<size_t> expected = {0, 2, 4, 3, 1, 5};
  EngineState state;
  std::vector<RenderJob> jobs;
  for (const int samples : lengths) jobs.push_back(ToneOf(samples, state));
  for (size_t i = 1; i < jobs.size(); ++i) EXPECT_LT(jobs[i].samples(), jobs[0].samples() / 40);

  std::vector<size_t> finished;
  {
    RenderQueue queue(1);
    for (size_t i = 0; i < jobs.size(); ++i) {
      queue.Submit(i, std::move(jobs[i]), (dir / ("sound" + std::to_string(i) + ".wav")).string());
    }
    while (queue.InFlight() > 0) {
      for (const RenderQueue::Finished& done : queue.Collect(1, std::chrono::seconds(10))) {
        EXPECT_TRUE(done.result.ok) << done.tag << " " << done.result.reason;
        finished.push_back(done.tag);
      }
    }
  }
  EXPECT_EQ(finished, expected);
}

// Once told that nothing more comes, the threads still finish every render
// waiting, and end; a render submitted after all is rendered at once.
TEST(RenderQueueTest, AfterTheLastSubmitEveryRenderStillFinishes) {
  const testing::TempDir temp("boomforge-queue-");
  const fs::path& dir = temp.path();
  EngineState state;
  std::vector<size_t> finished;
  {
    RenderQueue queue(3);
    for (size_t i = 0; i < 12; ++i) {
      queue.Submit(i, ToneOf(20000 + 3000 * static_cast<int>(i), state),
                   (dir / ("sound" + std::to_string(i) + ".wav")).string());
    }
    queue.EndSubmitting();
    queue.Submit(12, ToneOf(5000, state), (dir / "late.wav").string());
    queue.EndSubmitting();
    for (int wait = 0; queue.InFlight() > 0 && wait < 20; ++wait) {
      for (const RenderQueue::Finished& done : queue.Collect(13, std::chrono::seconds(1))) {
        EXPECT_TRUE(done.result.ok) << done.tag << " " << done.result.reason;
        finished.push_back(done.tag);
      }
    }
  }
  std::sort(finished.begin(), finished.end());
  std::vector<size_t> all(13);
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  EXPECT_EQ(finished, all);
  EXPECT_TRUE(fs::exists(dir / "late.wav"));
}

// A render is counted done once rendered, though its WAV waits in its
// thread's batch until the batch is full or nothing is left to render: the
// submitting thread can hand out more renders meanwhile.
TEST(RenderQueueTest, ARenderIsDoneBeforeItsWavIsInPlace) {
  const testing::TempDir temp("boomforge-queue-");
  const fs::path& dir = temp.path();
  EngineState state;
  constexpr size_t kRenders = 6;
  {
    RenderQueue queue(1);
    // Long enough that the one thread is still at the later ones when the first is done.
    for (size_t i = 0; i < kRenders; ++i) {
      queue.Submit(i, ToneOf(1000000, state), (dir / ("sound" + std::to_string(i) + ".wav")).string());
    }
    EXPECT_TRUE(queue.Collect(1, std::chrono::seconds(10), RenderQueue::kRendered).empty());
    EXPECT_LT(queue.Unrendered(), kRenders);
    EXPECT_EQ(queue.InFlight(), kRenders);
    EXPECT_FALSE(fs::exists(dir / "sound0.wav"));
    size_t finished = 0;
    for (int wait = 0; queue.InFlight() > 0 && wait < 20; ++wait) {
      for (const RenderQueue::Finished& done : queue.Collect(kRenders, std::chrono::seconds(1))) {
        EXPECT_TRUE(done.result.ok) << done.tag << " " << done.result.reason;
        EXPECT_TRUE(fs::exists(dir / ("sound" + std::to_string(done.tag) + ".wav")));
        ++finished;
      }
    }
    EXPECT_EQ(finished, kRenders);
    EXPECT_EQ(queue.Unrendered(), 0u);
  }
}

// Where fsyncs do not wait for a disk, a thread puts each WAV in place once
// written, though more renders wait for it.
TEST(RenderQueueTest, WhereFsyncsNeverWaitEachWavIsInPlaceOnceWritten) {
  const testing::TempDir temp("boomforge-queue-");
  const fs::path& dir = temp.path();
  EngineState state;
  const testing::FsyncHooks asOnTmpfs(true, false);
  {
    RenderQueue queue(1);
    // Put in place alone (nothing else to render): the fsyncs did not wait.
    queue.Submit(0, ToneOf(1000, state), (dir / "first.wav").string());
    EXPECT_EQ(queue.Collect(1, std::chrono::seconds(10)).size(), 1u);
    ASSERT_FALSE(queue.SyncsWaitForDisk());
    // Each long enough that the second is still being rendered when the first is in place.
    queue.Submit(1, ToneOf(4000000, state), (dir / "sound1.wav").string());
    queue.Submit(2, ToneOf(4000000, state), (dir / "sound2.wav").string());
    const std::vector<RenderQueue::Finished> done = queue.Collect(1, std::chrono::seconds(20));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].result.ok) << done[0].result.reason;
    EXPECT_TRUE(fs::exists(dir / ("sound" + std::to_string(done[0].tag) + ".wav")));
    EXPECT_EQ(queue.InFlight(), 1u);
    EXPECT_EQ(queue.Collect(1, std::chrono::seconds(20)).size(), 1u);
  }
}

// A queue takes its WAVs' fsyncs as waiting for a disk until a batch is put
// in place without waiting, and for good once one has waited.
TEST(RenderQueueTest, FsyncsCountAsWaitingForADiskUntilABatchIsPutInPlaceWithoutWaiting) {
  const testing::TempDir temp("boomforge-queue-");
  const fs::path& dir = temp.path();
  struct Case {
    const char* name;
    std::vector<bool> batchesWait;  // one WAV each, in turn
    bool waits;
  };
  const Case cases[] = {
      {"nothing put in place yet", {}, true},
      {"no batch waited", {false, false}, false},
      {"a later batch waited", {false, true, false}, true},
      {"the first batch waited", {true, false}, true},
  };
  EngineState state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderQueue queue(1);
    testing::FsyncHooks hooks(false, false);
    for (size_t i = 0; i < c.batchesWait.size(); ++i) {
      hooks.Set(!c.batchesWait[i], c.batchesWait[i]);
      queue.Submit(i, ToneOf(1000, state), (dir / ("sound" + std::to_string(i) + ".wav")).string());
      // The thread has nothing else to render: it puts the WAV in place alone.
      const std::vector<RenderQueue::Finished> done = queue.Collect(1, std::chrono::seconds(10));
      EXPECT_EQ(done.size(), 1u);
      for (const RenderQueue::Finished& one : done) EXPECT_TRUE(one.result.ok) << one.result.reason;
    }
    hooks.Set(false, false);
    EXPECT_EQ(queue.SyncsWaitForDisk(), c.waits);
  }
}

// A queue's threads park once it is gone, and the next queue wakes them.
// A submitting thread that renders too takes a short waiting render itself
// rather than wait for the one thread, busy with a long one; one longer than
// 10 s it leaves to the thread (a window pumps its events between Collects).
TEST(RenderQueueTest, ASubmittingThreadThatRendersTakesAShortWaitingRenderRatherThanWait) {
  struct Case {
    int samples;
    bool here;
  };
  for (const Case c : {Case{20000, true}, Case{10 * 44100 + 2400, false}}) {
    SCOPED_TRACE(c.samples);
    const testing::TempDir temp("boomforge-queue-");
    EngineState state;
    RenderQueue queue(1, {}, 0, false, true);
    queue.Submit(0, ToneOf(60000000, state), temp.File("long.wav"));
    // Time for the thread to take it (its render takes far longer).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Submit(1, ToneOf(c.samples, state), temp.File("second.wav"));
    const std::vector<RenderQueue::Finished> first = queue.Collect(1, std::chrono::seconds(20));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].tag, c.here ? 1u : 0u);
    EXPECT_TRUE(first[0].result.ok) << first[0].result.reason;
    EXPECT_EQ(queue.InFlight(), 1u);
    const std::vector<RenderQueue::Finished> second = queue.Collect(1, std::chrono::seconds(20));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].tag, c.here ? 0u : 1u);
    EXPECT_TRUE(fs::exists(temp.File("second.wav")));
  }
}

TEST(RenderQueueTest, AQueueWakesTheThreadsOfTheQueueBefore) {
  const testing::TempDir temp("boomforge-queue-");
  EngineState state;
  EndParkedThreads();
  const size_t created = PooledThreadsCreated();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RenderQueue queue(3);
    for (size_t i = 0; i < 6; ++i) {
      queue.Submit(i, ToneOf(20000, state), temp.File("sound" + std::to_string(i) + ".wav"));
    }
    queue.EndSubmitting();
    size_t finished = 0;
    for (int wait = 0; queue.InFlight() > 0 && wait < 20; ++wait) {
      for (const RenderQueue::Finished& done : queue.Collect(6, std::chrono::seconds(1))) {
        EXPECT_TRUE(done.result.ok) << done.tag << " " << done.result.reason;
        ++finished;
      }
    }
    EXPECT_EQ(finished, 6u);
  }
  EXPECT_EQ(PooledThreadsCreated(), created + 3);
  // None is still at a queue's work: only parked threads are ended here.
  EndParkedThreads();
  EXPECT_EQ(PooledThreads(), 0u);
}

}  // namespace
}  // namespace boomforge
