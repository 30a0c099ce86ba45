// SPDX-License-Identifier: MIT
#include "kits/generation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kits/kit_directory.h"
#include "kits/render_queue.h"
#include "platform/atomic_file.h"
#include "platform/profile_file.h"
#include "tests/file_faults.h"
#include "tests/kits/varied_kit.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

// A short sound: the tone alone, 100 samples of envelope.
std::string SoundText(const std::string& comment, const std::string& version = "Boomforge v1.0") {
  // Only the tone is switched on, and its envelope falls from 100 at sample 0 to 0 at sample 100,
  // so many sounds render quickly. The comment doubles as a marker: after a run, p_.comment tells
  // which sound was loaded last. A version such as "Boomforge v2.0" makes a file that the run
  // refuses.
  return "[General]\nVersion=" + version + "\nComment=" + comment +
         "\n[Tone]\nOn=1\nEnvelope=0,100 100,0\n";
}

// Each test gets its own kit folder and fresh parameters, envelopes and engine state. A run
// changes these members, so a second Run in the same test starts from what the first left; tests
// that compare runs must reset all three in between.
class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_ = temp_.path();
    SetStartupEnvelopes(envelopes_);
  }
  void Write(const std::string& file, const std::string& text) {
    // Binary mode keeps the line ends as given. The stream is a temporary, closed at the end of
    // the statement, so the file is complete on disk before a run reads it.
    std::ofstream(kit_ / file, std::ios::binary) << text;
  }
  void AddSound(const std::string& file, const std::string& comment) {
    Write(file, SoundText(comment));
  }
  bool IsWav(const std::string& file) const {
    const std::string bytes = testing::ReadFile(kit_ / file);
    // More than 44 bytes means at least one byte follows the header. Placeholder texts such as
    // "keep" fail both conditions, so this also tells a rendered WAV from one left alone.
    return bytes.size() > 44 && bytes.compare(0, 4, "RIFF") == 0;
  }
  // By default a run uses one thread and leaves existing WAVs alone; a test that renders the same
  // kit twice has to pass force.
  GenerationSummary Run(const GenerationHooks& hooks = {}, bool force = false, int jobs = 1) {
    return GenerateKitWavs(kit_, p_, envelopes_, state_, hooks, force, jobs);
  }

  testing::TempDir temp_{"boomforge-gen-"};
  fs::path kit_;
  SoundParameters p_;
  EnvelopeTable envelopes_;
  EngineState state_;
};

// Adds a thread count to the same fixture: a TEST_P on this class runs once with 1 and once with
// 4, and must hand GetParam() to Run itself, since Run defaults to one thread.
class GenerationJobsTest : public GenerationTest, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(OneAndFourThreads, GenerationJobsTest, ::testing::Values(1, 4));

// The expectations are the same for one and four threads: work that other threads may have begun
// ahead must leave no WAV and no hook call for d and e.
TEST_P(GenerationJobsTest, CancelDuringTheThirdSoundFinishesItAndALaterRunRendersTheRest) {
  for (const char* name : {"a", "b", "c", "d", "e"}) AddSound(std::string(name) + ".bf", name);
  const int jobs = GetParam();

  bool cancel = false;
  std::vector<std::string> started;
  std::vector<std::pair<int, int>> done;
  GenerationHooks hooks;
  // The hook reads the test's own variable by reference, so setting it inside entryStarted is seen
  // by the run that is still going on.
  hooks.cancelRequested = [&] { return cancel; };
  hooks.entryStarted = [&](int k, int n, const std::string& wav) {
    started.push_back(std::to_string(k) + "/" + std::to_string(n) + " " + wav);
    if (k == 3) cancel = true;  // Cancel pressed while the third renders
  };
  hooks.entryDone = [&](int k, int n) { done.emplace_back(k, n); };

  const GenerationSummary first = Run(hooks, false, jobs);
  EXPECT_TRUE(first.cancelled);
  // The count covers the whole list, including the two sounds that the cancelled run did not
  // reach.
  EXPECT_EQ(first.soundEntries, 5);
  EXPECT_EQ(first.rendered, 3);
  EXPECT_EQ(started, (std::vector<std::string>{"1/5 A.wav", "2/5 B.wav", "3/5 C.wav"}));
  EXPECT_EQ(done, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}}));
  EXPECT_TRUE(IsWav("a.wav"));  // the sound file's own spelling, not the list's "A"
  EXPECT_TRUE(IsWav("b.wav"));
  EXPECT_TRUE(IsWav("c.wav"));
  // This needs a file system that tells upper from lower case; elsewhere "A.wav" would find a.wav.
  EXPECT_FALSE(fs::exists(kit_ / "A.wav"));
  EXPECT_FALSE(fs::exists(kit_ / "d.wav"));
  EXPECT_FALSE(fs::exists(kit_ / "e.wav"));
  EXPECT_EQ(p_.comment, "c");  // the window holds the last rendered sound

  const std::string earlierC = testing::ReadFile(kit_ / "c.wav");
  // Both changes are needed. With the flag still set the second run would stop again, and with the
  // old hook the third entry would set it anew, because entries that already have a WAV are
  // announced too.
  cancel = false;
  started.clear();
  hooks.entryStarted = [&](int k, int n, const std::string& wav) {
    started.push_back(std::to_string(k) + "/" + std::to_string(n) + " " + wav);
  };
  const GenerationSummary second = Run(hooks, false, jobs);
  EXPECT_FALSE(second.cancelled);
  EXPECT_EQ(second.rendered, 2);
  EXPECT_EQ(started.size(), 5u);  // every sound entry is shown, rendered or not
  EXPECT_TRUE(IsWav("d.wav"));
  EXPECT_TRUE(IsWav("e.wav"));
  EXPECT_EQ(testing::ReadFile(kit_ / "c.wav"), earlierC);
  EXPECT_EQ(p_.comment, "e");
}

// A WAV is reported once it is whole and its name is on disk; the kit folder
// is fsynced once per batch of WAVs, not once per WAV.
TEST_P(GenerationJobsTest, EveryWavReportedIsWholeAndInPlaceAndTheFolderIsSyncedPerBatch) {
  // Forty is two full batches of 16 and a rest of 8, so the run must also put a batch in place
  // that never filled up.
  constexpr int kSounds = 40;
  for (int i = 0; i < kSounds; ++i) AddSound("s" + std::to_string(i) + ".bf", std::to_string(i));
  // The counter may already have moved before this run, so only differences from this value are
  // compared.
  const uint64_t syncsBefore = DirectorySyncCount();
  int reported = 0;
  GenerationHooks hooks;
  hooks.renderEnded = [&](const fs::path& wav, const RenderResult& result) {
    ++reported;
    std::error_code ec;
    EXPECT_TRUE(result.ok) << result.reason;
    // The header takes 44 bytes and each sample two, so 100 samples make 244 bytes. With the error
    // code, a missing file yields the largest uintmax_t and fails the comparison instead of
    // throwing.
    EXPECT_EQ(fs::file_size(wav, ec), 44 + 2 * static_cast<uintmax_t>(result.samples)) << wav;
    EXPECT_GT(DirectorySyncCount(), syncsBefore) << wav;
  };
  const GenerationSummary summary = Run(hooks, false, GetParam());
  EXPECT_EQ(summary.rendered, kSounds);
  EXPECT_EQ(reported, kSounds);
  const uint64_t syncs = DirectorySyncCount() - syncsBefore;
  // One thread fills its batches in a fixed way, so the count is exact. With four, how the WAVs
  // fall into batches depends on timing, and only bounds hold: at least one sync, and fewer than
  // one per WAV.
  if (GetParam() == 1) {
    EXPECT_EQ(syncs, 3u);  // batches of 16, 16 and 8 WAVs
  } else {
    EXPECT_GE(syncs, 1u);
    EXPECT_LT(syncs, static_cast<uint64_t>(kSounds));
  }
}

// Ten renders per thread are in flight, and where the fsyncs never wait for
// a disk, as many more as the threads could hold in their batches (16 each),
// so that the threads are never left without work.
// (Where they wait, those WAVs count among the ten: the threads run dry and
// put their batches in place together. RenderQueueTest checks which is which.)
TEST_F(GenerationTest, WhereFsyncsNeverWaitTheWavsHeldInBatchesDoNotCountAsInFlight) {
  // The bound at the end is 10 * 2 + 16 * 2 = 52 WAVs in flight; 200 sounds leave plenty of room
  // to reach it before the list runs out.
  constexpr int kSounds = 200;
  constexpr int kJobs = 2;
  for (int i = 0; i < kSounds; ++i) AddSound("s" + std::to_string(i) + ".bf", "same length");
  // The object needs a name: an unnamed temporary would be destroyed at the end of this line,
  // before the run starts.
  const testing::FsyncHooks asOnTmpfs(true, false);
  int started = 0;
  int ended = 0;
  int most = 0;  // started and not yet reported
  GenerationHooks hooks;
  // The difference is taken at each start, when it is largest: 52 starts with nothing reported yet
  // give 52. The counters are plain ints without a lock, so these hooks must not be called from
  // two threads at once.
  hooks.renderStarted = [&](int, int, const fs::path&) { most = std::max(most, ++started - ended); };
  hooks.renderEnded = [&](const fs::path&, const RenderResult&) { ++ended; };
  const GenerationSummary summary = Run(hooks, false, kJobs);
  EXPECT_EQ(summary.rendered, kSounds);
  EXPECT_EQ(ended, kSounds);
  EXPECT_GE(most, 10 * kJobs + 16 * kJobs);
}

// A WAV still waiting in its batch when something takes its place fails
// alone, with its own name, and the run goes on.
TEST_F(GenerationTest, AWavThatCannotBePutInPlaceFailsWithItsNameAndTheOthersAreWritten) {
  for (const char* name : {"a", "b", "c", "d"}) AddSound(std::string(name) + ".bf", name);
  std::vector<std::string> failed;
  GenerationHooks hooks;
  // The directory appears when the third sound starts, after b has been rendered to its temporary
  // file. Creating it before the run would test a different failure, one met by the render itself.
  hooks.renderStarted = [&](int k, int, const fs::path&) {
    if (k == 3) fs::create_directory(kit_ / "b.wav");  // b's WAV is written, not yet in place
  };
  hooks.renderFailed = [&](const fs::path& wav, const RenderResult& result) {
    failed.push_back(wav.filename().string() + ": " + result.reason);
  };
  const GenerationSummary summary = Run(hooks);
  // All four sounds count as rendered, and b counts as failed as well, so the two numbers can add
  // up to more than the sounds in the kit: here 4 + 1 for four.
  EXPECT_EQ(summary.rendered, 4);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(failed, (std::vector<std::string>{"b.wav: cannot write " + (kit_ / "b.wav").string() +
                                              ": not a regular file"}));
  EXPECT_TRUE(IsWav("a.wav"));
  EXPECT_TRUE(fs::is_directory(kit_ / "b.wav"));
  EXPECT_TRUE(IsWav("c.wav"));
  EXPECT_TRUE(IsWav("d.wav"));
}

TEST_F(GenerationTest, AKitWithoutSoundsRendersNothingAndCallsNoHook) {
  // A WAV with no sound file beside it makes no sound entry, and the run must not touch it.
  Write("SNARE.WAV", "x");
  int calls = 0;
  GenerationHooks hooks;
  hooks.cancelRequested = [&] { ++calls; return false; };
  hooks.entryStarted = [&](int, int, const std::string&) { ++calls; };
  hooks.entryDone = [&](int, int) { ++calls; };
  // Set to true so that a run which wrongly cleared the flag would show.
  state_.WavUpToDate = true;
  const SoundParameters before = p_;

  const GenerationSummary summary = Run(hooks);
  EXPECT_EQ(summary.soundEntries, 0);
  EXPECT_EQ(summary.rendered, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(p_, before);
  EXPECT_TRUE(state_.WavUpToDate);
  EXPECT_EQ(testing::ReadFile(kit_ / "SNARE.WAV"), "x");

  // Without the WAV the folder is empty, which must give the same result as a folder without
  // sounds.
  fs::remove(kit_ / "SNARE.WAV");
  EXPECT_EQ(Run(hooks).soundEntries, 0);
}

TEST_F(GenerationTest, ARefusedSoundFileIsSkippedAndGetsNoWav) {
  AddSound("a.bf", "a");
  // The unsupported version makes the loader refuse b. Its neighbours on both sides show that the
  // run reaches b after a success and continues after the refusal.
  Write("b.bf", SoundText("b", "Boomforge v2.0"));
  AddSound("c.bf", "c");
  std::vector<fs::path> refused;
  GenerationHooks hooks;
  hooks.refused = [&](const fs::path& file) { refused.push_back(file); };

  const GenerationSummary summary = Run(hooks);
  EXPECT_EQ(refused, (std::vector<fs::path>{kit_ / "b.bf"}));
  EXPECT_EQ(summary.rendered, 2);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_TRUE(IsWav("a.wav"));
  EXPECT_FALSE(fs::exists(kit_ / "b.wav"));  // not a copy of sound a under b's name
  EXPECT_TRUE(IsWav("c.wav"));
  EXPECT_EQ(p_.comment, "c");
}

// Sound and WAV are matched without regard to case: KICK.BF belongs to kick.WAV. Skipped entries
// still call entryStarted, hence 2 started and 0 rendered.
TEST_F(GenerationTest, ExistingWavsOfAnyCaseAreLeftAloneUnlessForced) {
  AddSound("KICK.BF", "kick");
  AddSound("snare.bf", "snare");
  Write("kick.WAV", "keep");
  Write("Snare.wav", "keep too");
  state_.WavUpToDate = true;
  int started = 0;
  GenerationHooks hooks;
  hooks.entryStarted = [&](int, int, const std::string&) { ++started; };

  const GenerationSummary summary = Run(hooks);
  EXPECT_EQ(summary.rendered, 0);
  EXPECT_EQ(started, 2);
  EXPECT_EQ(testing::ReadFile(kit_ / "kick.WAV"), "keep");
  EXPECT_EQ(testing::ReadFile(kit_ / "Snare.wav"), "keep too");
  EXPECT_FALSE(fs::exists(kit_ / "Kick.wav"));
  EXPECT_TRUE(state_.WavUpToDate);  // nothing rendered: the flag stays

  // Forcing replaces the files under the spelling already on disk, so no second WAV differing only
  // in case appears beside them.
  const GenerationSummary forced = Run(hooks, true);
  EXPECT_EQ(forced.rendered, 2);
  EXPECT_TRUE(IsWav("kick.WAV"));  // rendered over the name on disk
  EXPECT_TRUE(IsWav("Snare.wav"));
  EXPECT_FALSE(fs::exists(kit_ / "Kick.wav"));
}

// A file must meet three conditions to be removed, and each one that stays breaks just one: 2-2 is
// too recent, 3 has a single number in its name, and 4-4 is a directory.
TEST_F(GenerationTest, ARunRemovesOnlyTheTemporaryFilesThatKilledRunsLeft) {
  AddSound("kick.bf", "k");
  Write(".boomforge-1-1.tmp", "left by a killed run");
  Write(".boomforge-2-2.tmp", "still being written");
  Write(".boomforge-3.tmp", "not our name");
  fs::create_directory(kit_ / ".boomforge-4-4.tmp");
  // Five minutes is old enough to count as left behind. The file 2-2 is left out of the loop below
  // and keeps its fresh time, like one that another run is still writing.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {".boomforge-1-1.tmp", ".boomforge-3.tmp", ".boomforge-4-4.tmp"}) {
    fs::last_write_time(kit_ / name, old);
  }

  EXPECT_EQ(Run().rendered, 1);
  EXPECT_FALSE(fs::exists(kit_ / ".boomforge-1-1.tmp"));
  EXPECT_TRUE(fs::exists(kit_ / ".boomforge-2-2.tmp"));
  EXPECT_TRUE(fs::exists(kit_ / ".boomforge-3.tmp"));
  EXPECT_TRUE(fs::is_directory(kit_ / ".boomforge-4-4.tmp"));
  EXPECT_TRUE(IsWav("kick.wav"));
}

TEST_F(GenerationTest, WavUpToDateIsClearedAfterARunThatRendered) {
  AddSound("a.bf", "a");
  state_.WavUpToDate = true;
  EXPECT_EQ(Run().rendered, 1);
  EXPECT_FALSE(state_.WavUpToDate);
}

TEST_P(GenerationJobsTest, AFailedRenderIsReportedAndTheRunGoesOn) {
  AddSound("a.bf", "a");
  AddSound("b.bf", "b");
  // The run is not forced, so a regular a.wav would be skipped. A directory does not count as an
  // existing WAV: the render is attempted and fails.
  fs::create_directory(kit_ / "a.wav");  // in the way of the render
  std::vector<fs::path> failedWavs;
  GenerationHooks hooks;
  hooks.renderFailed = [&](const fs::path& wav, const RenderResult& result) {
    failedWavs.push_back(wav);
    EXPECT_FALSE(result.ok);
  };

  const GenerationSummary summary = Run(hooks, false, GetParam());
  EXPECT_EQ(failedWavs, (std::vector<fs::path>{kit_ / "a.wav"}));
  EXPECT_EQ(summary.failed, 1);
  EXPECT_TRUE(fs::is_directory(kit_ / "a.wav"));
  EXPECT_TRUE(IsWav("b.wav"));
}

// Files that cannot be loaded, read ahead by the threads, are still reported
// in turn with the sounds around them, and the same as with one thread.
TEST_F(GenerationTest, SoundsThatCannotBeLoadedAreReportedInListOrderOnAnyNumberOfThreads) {
  AddSound("a.bf", "a");
  AddSound("b.bf", "b");
  // One byte over the limit is the smallest size that is too large. This file is reported through
  // the problem hook, while d below goes through refused, so both ways of failing to load are
  // covered.
  fs::resize_file(kit_ / "b.bf", kMaxProfileFileBytes + 1);
  AddSound("c.bf", "c");
  Write("d.bf", SoundText("d", "Boomforge v2.0"));
  AddSound("e.bf", "e");
  for (int i = 0; i < 8; ++i) AddSound("f" + std::to_string(i) + ".bf", "f");

  std::vector<std::string> oneThread;
  std::vector<std::string> wavsOfOneThread;
  // One thread must come first, because its events and WAVs are the reference for four.
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    // The first run left its last sound and an advanced engine state here. Both passes must start
    // alike, or a difference could come from the starting point instead of the thread count.
    p_ = SoundParameters();
    SetStartupEnvelopes(envelopes_);
    state_ = EngineState();
    std::vector<std::string> events;
    GenerationHooks hooks;
    hooks.entryStarted = [&](int k, int, const std::string& wav) {
      events.push_back(std::to_string(k) + " " + wav);
    };
    hooks.renderStarted = [&](int, int, const fs::path& wav) {
      events.push_back("writes " + wav.filename().string());
    };
    hooks.problem = [&](const std::string& message) { events.push_back(message); };
    hooks.refused = [&](const fs::path& file) { events.push_back("refused " + file.string()); };

    // Forced, because the WAVs of the first pass are still in the kit and the second would
    // otherwise skip them. Of the 13 sounds, b and d fail to load, which leaves 11.
    const GenerationSummary summary = Run(hooks, true, jobs);
    EXPECT_EQ(summary.rendered, 11);
    EXPECT_EQ(summary.failed, 2);
    // An ASSERT, because the next check reads eight events and would run past the end of a shorter
    // list.
    ASSERT_GE(events.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 8),
              (std::vector<std::string>{"1 A.wav", "writes a.wav", "2 B.wav",
                                        "too large for a sound file: " + (kit_ / "b.bf").string(),
                                        "3 C.wav", "writes c.wav", "4 D.wav",
                                        "refused " + (kit_ / "d.bf").string()}));
    EXPECT_FALSE(fs::exists(kit_ / "b.wav"));
    EXPECT_FALSE(fs::exists(kit_ / "d.wav"));
    std::vector<std::string> wavs;
    for (const char* name : {"a", "c", "e", "f7"}) {
      wavs.push_back(testing::ReadFile(kit_ / (std::string(name) + ".wav")));
    }
    if (jobs == 1) {
      oneThread = events;
      wavsOfOneThread = wavs;
    } else {
      // The whole sequence is compared, not just the first eight events, so the sounds after d
      // must be reported in the same order too.
      EXPECT_EQ(events, oneThread);
      EXPECT_TRUE(wavs == wavsOfOneThread);
    }
    EXPECT_EQ(p_.comment, "f");
  }
}

// Noise and bands draw from the one generator of the run, so every sound's
// bytes depend on all the sounds before it.
TEST_F(GenerationTest, AKitOf64VariedSoundsGivesTheSameBytesOnOneTwoAndEightThreads) {
  constexpr int kSounds = 64;
  const auto file = [this](int i, const char* extension) {
    return kit_ / ("Sound" + std::to_string(i) + extension);
  };
  for (int i = 0; i < kSounds; ++i) WriteVariedSound(file(i, ".bf"), i);
  std::vector<std::string> oneThread;
  SoundParameters lastSound;
  EngineState after;
  // At every core allowed, the submitting thread renders too.
  for (const int jobs : {1, 2, 8, CoresAllowed()}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    p_ = SoundParameters();
    SetStartupEnvelopes(envelopes_);
    state_ = EngineState();
    std::vector<int> done;
    GenerationHooks hooks;
    hooks.entryDone = [&](int k, int) { done.push_back(k); };
    const GenerationSummary summary = Run(hooks, true, jobs);
    EXPECT_EQ(summary.rendered, kSounds);
    EXPECT_EQ(summary.failed, 0);
    // Must stop the test on a mismatch, since the loop below indexes done up to kSounds - 1. That
    // loop then demands 1 to 64 in order, whichever thread finished first.
    ASSERT_EQ(done.size(), static_cast<size_t>(kSounds));
    for (int k = 0; k < kSounds; ++k) EXPECT_EQ(done[static_cast<size_t>(k)], k + 1);

    std::vector<std::string> wavs;
    for (int i = 0; i < kSounds; ++i) wavs.push_back(testing::ReadFile(file(i, ".wav")));
    // The one-thread run is the reference for bytes, final parameters and engine state, so 1 has
    // to stay first in the list.
    if (jobs == 1) {
      oneThread = wavs;
      lastSound = p_;
      after = state_;
      continue;
    }
    for (int i = 0; i < kSounds; ++i) {
      // Without this, two empty results would compare as equal and pass.
      ASSERT_GT(wavs[static_cast<size_t>(i)].size(), 44u) << i;
      const size_t k = static_cast<size_t>(i);
      // Compared inside EXPECT_TRUE so that a mismatch prints the sound's number instead of two
      // whole WAVs.
      EXPECT_TRUE(wavs[k] == oneThread[k]) << "Sound" << i;
    }
    EXPECT_EQ(p_, lastSound);
    EXPECT_EQ(state_.StretchFactor, after.StretchFactor);
    EXPECT_FALSE(state_.WavUpToDate);
    // Drawing advances the generator, so a copy is used and the reference stays fresh for the next
    // thread count. A thousand equal draws show that the generator ended at the same point, so a
    // later render would go on alike.
    EngineState expected = after;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(state_.random(), expected.random()) << i;
  }
}

}  // namespace
}  // namespace boomforge
