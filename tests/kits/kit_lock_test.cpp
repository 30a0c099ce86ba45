// SPDX-License-Identifier: MIT
#include "kits/kit_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kits/generation.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

// Checks that a kit folder admits one lock holder at a time and that generation respects this. The
// tests lock temporary folders through separate KitLock objects and look at the results and at
// what lies on disk. The last test holds the lock itself while it calls GenerateKitWavs, then lets
// go and calls it again.
TEST(KitLock, OneRunAtATimeAndNoLockFileAfterwards) {
  const testing::TempDir kit("boomforge-lock-");
  KitLock first;
  ASSERT_EQ(first.Lock(kit.path(), false), KitLock::Result::Locked);
  EXPECT_TRUE(fs::is_regular_file(kit.path() / kKitLockName));
  {
    KitLock second;
    // The holder is the KitLock object, not the process: a second object in the same test is
    // already refused.
    EXPECT_EQ(second.Lock(kit.path(), false), KitLock::Result::Busy);
  }
  first.Unlock();
  EXPECT_FALSE(fs::exists(kit.path() / kKitLockName));
  KitLock third;
  EXPECT_EQ(third.Lock(kit.path(), false), KitLock::Result::Locked);

  KitLock missing;
  EXPECT_EQ(missing.Lock(kit.path() / "gone", false), KitLock::Result::CannotRead);
  testing::WriteFile(kit.path() / "file", "x");
  EXPECT_EQ(missing.Lock(kit.path() / "file", false), KitLock::Result::CannotRead);
}

TEST(KitLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  const testing::TempDir kit("boomforge-lock-");
  const testing::TempDir outside("boomforge-outside-");
  // The link dangles, so creating a file through it would make "planted" in the other folder,
  // which is checked below.
  fs::create_symlink(outside.path() / "planted", kit.path() / kKitLockName);
  KitLock lock;
  EXPECT_EQ(lock.Lock(kit.path(), false), KitLock::Result::Locked);
  lock.Unlock();
  EXPECT_FALSE(fs::exists(outside.path() / "planted"));
  EXPECT_TRUE(fs::is_symlink(kit.path() / kKitLockName));
}

TEST(KitLock, AGenerationThatMayNotWaitForABusyKitDoesNothing) {
  const testing::TempDir kit("boomforge-lock-");
  testing::WriteFile(kit.path() / "a.bf",
                     "[General]\nVersion=Boomforge v1.0\n[Tone]\nOn=1\nEnvelope=0,100 100,0\n");
  KitLock other;
  ASSERT_EQ(other.Lock(kit.path(), false), KitLock::Result::Locked);

  SoundParameters p;
  EnvelopeTable envelopes;
  EngineState state;
  int asked = 0;
  int started = 0;
  GenerationHooks hooks;
  hooks.entryStarted = [&](int, int, const std::string&) { ++started; };
  // Without a kitBusy hook there is nothing to ask, and a busy kit ends the call just as a hook
  // answering false does.
  const GenerationSummary unasked = GenerateKitWavs(kit.path(), p, envelopes, state, hooks);
  hooks.kitBusy = [&] {
    ++asked;
    return false;
  };
  const GenerationSummary refused = GenerateKitWavs(kit.path(), p, envelopes, state, hooks);
  for (const GenerationSummary& summary : {unasked, refused}) {
    EXPECT_TRUE(summary.kitBusy);
    EXPECT_EQ(summary.soundEntries, 0);
    EXPECT_EQ(summary.rendered, 0);
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(fs::exists(kit.path() / "a.wav"));

  other.Unlock();
  // The same kit and hooks now yield one WAV, so the zeros above came from the lock and not from
  // a.bf.
  EXPECT_EQ(GenerateKitWavs(kit.path(), p, envelopes, state, hooks).rendered, 1);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace boomforge
