// SPDX-License-Identifier: MIT
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/file_faults.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::ReadFile;
using testing::WriteFile;

// Fixture with two temporary folders. Tests write their targets in dir_, while outside_ holds what
// links in dir_ point to, so a write that followed a link would show up there. GoogleTest builds a
// new fixture object for each test, so no files carry over from one to the next.
class AtomicFileTest : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> TemporaryFiles() const { return testing::TemporaryFilesIn(dir_); }

  // dir_ refers to the path of temp_, and outside_ to that of outsideTemp_. Members are
  // initialised in the order they are declared, so each TempDir has to stay above its reference.
  testing::TempDir temp_{"boomforge-atomic-"};
  const fs::path& dir_ = temp_.path();
  testing::TempDir outsideTemp_{"boomforge-outside-"};
  const fs::path& outside_ = outsideTemp_.path();
};

TEST_F(AtomicFileTest, ACommittedFileHoldsExactlyTheBytesWhateverStoodThereBefore) {
  WriteFile(outside_ / "target", "outside");
  struct Case {
    const char* name;
    // Puts something at the target path before the AtomicFile opens. Lambdas without captures
    // convert to this plain function pointer.
    void (*make)(const fs::path& at, const fs::path& outside);
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}},
      {"a regular file", [](const fs::path& at, const fs::path&) { WriteFile(at, "old"); }},
      {"a link to a file outside",
       [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "target", at); }},
      {"a dangling link to outside",
       [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "new", at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = Path("out.wav");
    c.make(target, outside_);
    AtomicFile file(target.string());
    ASSERT_TRUE(file.IsOpen()) << file.error();
    EXPECT_TRUE(file.Write("RIFF", 4));
    EXPECT_TRUE(file.Write("data", 4));
    EXPECT_TRUE(file.Commit()) << file.error();
    // symlink_status looks at the entry itself, so a link left in place fails here even if it
    // leads to a regular file: Commit has to replace the link, not write to what it points at.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(ReadFile(target), "RIFFdata");
    EXPECT_TRUE(TemporaryFiles().empty());
    // The next case creates its own entry at the same path, and create_symlink throws if something
    // is already there.
    fs::remove(target);
  }
  // Nothing outside was written through a link.
  EXPECT_EQ(ReadFile(outside_ / "target"), "outside");
  EXPECT_FALSE(fs::exists(outside_ / "new"));
  // Counts the entries of outside_: the one file "target". This also catches a temporary file left
  // next to a link's destination.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), {}), 1);
}

TEST_F(AtomicFileTest, WhatIsNoRegularFileOrIsReadOnlyIsRefusedAndLeftAlone) {
  fs::create_directory(Path("dir.wav"));
  ASSERT_EQ(::mkfifo(Path("fifo.wav").c_str(), 0600), 0);
  WriteFile(Path("locked.wav"), "old");
  fs::permissions(Path("locked.wav"), fs::perms::owner_read);
  fs::create_directory(Path("locked"));
  // Read and execute without write: names inside the folder can be looked up, but no entry can be
  // created there.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directory_symlink(outside_, Path("linked"));
  fs::create_directory_symlink(outside_, Path("dirlink.wav"));
  fs::create_symlink(Path("fifo.wav"), Path("fifolink.wav"));

  // The first five names are targets that exist and must not be replaced. The last three fail
  // because of their parent: a folder without write permission, one that does not exist, and a
  // regular file used as a folder.
  for (const char* name : {"dir.wav", "fifo.wav", "dirlink.wav", "fifolink.wav", "locked.wav",
                           "locked/new.wav", "missing/new.wav", "locked.wav/new.wav"}) {
    for (const AtomicFile::Target target : {AtomicFile::kMayExist, AtomicFile::kAbsent}) {
      SCOPED_TRACE(std::string(name) + (target == AtomicFile::kAbsent ? " thought absent" : ""));
      // With kAbsent the caller's claim is wrong for the names that exist, so the refusal may come
      // as late as Commit. Both outcomes of opening are accepted, but Commit must fail and name
      // the path in either.
      AtomicFile file(Path(name).string(), target);
      // Told that nothing is there, the file may open, but it never takes the path.
      if (target == AtomicFile::kAbsent && file.IsOpen()) {
        EXPECT_TRUE(file.Write("x", 1));
      } else {
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.Write("x", 1));
      }
      EXPECT_FALSE(file.Commit());
      EXPECT_NE(file.error().find("cannot write " + Path(name).string()), std::string::npos)
          << file.error();
    }
  }
  // The types are checked without following links where links are expected, so a link swapped for
  // a regular file would be noticed.
  EXPECT_TRUE(fs::is_directory(Path("dir.wav")));
  EXPECT_TRUE(fs::is_fifo(Path("fifo.wav")));
  EXPECT_TRUE(fs::is_symlink(Path("dirlink.wav")));
  EXPECT_TRUE(fs::is_symlink(Path("fifolink.wav")));
  EXPECT_EQ(ReadFile(Path("locked.wav")), "old");
  EXPECT_TRUE(fs::is_empty(Path("locked")));
  EXPECT_TRUE(TemporaryFiles().empty());
  fs::permissions(Path("locked"), fs::perms::owner_all);
}

TEST_F(AtomicFileTest, AFailedOrAbandonedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const fs::path target = Path("kick.wav");
  const std::string old(5000, 'o');
  WriteFile(target, old);
  {
    AtomicFile file(target.string());
    ASSERT_TRUE(file.IsOpen());
    file.Write("new", 3);
    file.Abandon();
    // Abandon is final: the Commit after it must report failure instead of putting the three bytes
    // in place.
    EXPECT_FALSE(file.Commit());
  }
  {
    // Neither Commit nor Abandon is called here, so the destructor alone has to discard what was
    // written.
    AtomicFile destroyed(target.string());
    destroyed.Write("new", 3);
  }
  EXPECT_EQ(ReadFile(target), old);
  EXPECT_TRUE(TemporaryFiles().empty());

  // The disk fills up: the new file cannot grow past 4096 bytes.
  {
    const std::string bytes(8192, 'n');
    // The 8192 bytes are twice the limit, so the write cannot complete. The limit ends with this
    // block, and being declared before the file it still holds while the file is destroyed.
    const FileSizeLimit limit(4096);
    AtomicFile file(target.string());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.Write(bytes.data(), bytes.size()));
    // This is the system's message for EFBIG, so the error has to carry the cause of the failed
    // write and not just the path.
    EXPECT_NE(file.error().find("File too large"), std::string::npos) << file.error();
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(ReplaceFileAtomically(target.string(), bytes));
  }
  EXPECT_EQ(ReadFile(target), old);
  EXPECT_TRUE(TemporaryFiles().empty());

  // The same for a new file, which has no name while it is written.
  {
    const fs::path fresh = Path("new.wav");
    const std::string bytes(8192, 'n');
    const FileSizeLimit limit(4096);
    AtomicFile file(fresh.string(), AtomicFile::kAbsent);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.Write(bytes.data(), bytes.size()));
    EXPECT_NE(file.error().find("File too large"), std::string::npos) << file.error();
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
    // The file object is still alive at this point, so the failure itself must have let go of the
    // unnamed file; its destructor has not run yet.
    EXPECT_FALSE(testing::HoldsUnnamedFileIn(::getpid(), dir_));
  }
  EXPECT_TRUE(TemporaryFiles().empty());

  // A pipe took the target's place while the file was written.
  AtomicFile file(target.string());
  ASSERT_TRUE(file.IsOpen());
  file.Write("new", 3);
  // The target was a regular file when the AtomicFile opened, so a check made at opening is not
  // enough: Commit has to look at the path again and leave the pipe alone.
  fs::remove(target);
  ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(fs::is_fifo(target));
  EXPECT_TRUE(TemporaryFiles().empty());
}

// Turns unnamed temporary files off for as long as it lives.
class NamedTemporaryFilesOnly {
 public:
  // The destructor switches unnamed files on instead of restoring an earlier setting, so two of
  // these must not overlap: the first to end would switch them on for the other. Copying is
  // deleted for the same reason.
  NamedTemporaryFilesOnly() { AllowUnnamedTemporaryFiles(false); }
  ~NamedTemporaryFilesOnly() { AllowUnnamedTemporaryFiles(true); }
  NamedTemporaryFilesOnly(const NamedTemporaryFilesOnly&) = delete;
  NamedTemporaryFilesOnly& operator=(const NamedTemporaryFilesOnly&) = delete;
};

// Runs all eight combinations of unnamed or named temporary files, either Target value, and a free
// or an occupied path. Where the path is occupied but thought absent, Commit must still replace
// the old file.
TEST_F(AtomicFileTest, AFileHasNoNameUntilItIsWholeOrANamedTemporaryOneWithoutUnnamedFiles) {
  for (const bool unnamed : {true, false}) {
    for (const AtomicFile::Target target : {AtomicFile::kMayExist, AtomicFile::kAbsent}) {
      for (const bool replacing : {false, true}) {
        SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") +
                     (target == AtomicFile::kAbsent ? ", thought absent" : "") +
                     (replacing ? ", replacing" : ""));
        // The optional makes the guard conditional while keeping it alive to the end of the pass.
        // Declared before the file, it is destroyed after it, so the setting does not change under
        // an open file.
        std::optional<NamedTemporaryFilesOnly> namedOnly;
        if (!unnamed) namedOnly.emplace();
        const fs::path newPath = Path("new.wav");
        if (replacing) WriteFile(newPath, "old");
        AtomicFile file(newPath.string(), target);
        ASSERT_TRUE(file.IsOpen()) << file.error();
        EXPECT_TRUE(file.Write("RIFF", 4));
        if (replacing) {
          // Halfway through, a reader of the path still sees the old content in full, never a file
          // with just "RIFF" in it.
          EXPECT_EQ(ReadFile(newPath), "old");
        } else {
          EXPECT_FALSE(fs::exists(fs::symlink_status(newPath)));
        }
        EXPECT_EQ(TemporaryFiles().size(), unnamed ? 0u : 1u);
        // Together with the line above: the pending data is either one named file in the folder or
        // an unnamed one held open by this process, not both.
        EXPECT_EQ(testing::HoldsUnnamedFileIn(::getpid(), dir_), unnamed);
        EXPECT_TRUE(file.Write("data", 4));
        EXPECT_TRUE(file.Commit()) << file.error();
        EXPECT_EQ(ReadFile(newPath), "RIFFdata");
        EXPECT_TRUE(TemporaryFiles().empty());
        // Checked while the file object is still in scope, so Commit has to end the hold on the
        // unnamed file, not the destructor.
        EXPECT_FALSE(testing::HoldsUnnamedFileIn(::getpid(), dir_));
        // Leaves the path free, which the passes without replacing rely on.
        fs::remove(newPath);
      }
    }
  }
}

// Here the path is free when the file opens, and something appears there before Commit. The result
// must depend on what stands there at Commit, whichever Target was given.
TEST_F(AtomicFileTest, WhatCameToAPathFoundFreeIsReplacedOrRefusedAsAnyTarget) {
  WriteFile(outside_ / "target", "outside");
  struct Case {
    const char* name;
    void (*make)(const fs::path& at, const fs::path& outside);
    bool replaced;
  };
  const Case cases[] = {
      {"a regular file", [](const fs::path& at, const fs::path&) {
         WriteFile(at, "old");
         // Mode 0640, set after the AtomicFile opened. The check below expects these bits on the
         // new file, so they have to be read from the target at Commit and not at opening.
         fs::permissions(at, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }, true},
      {"a link to a file outside",
       [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "target", at); }, true},
      {"a dangling link to outside",
       [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "new", at); }, true},
      {"a directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false},
      {"a pipe", [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0600); }, false},
      {"a read-only file", [](const fs::path& at, const fs::path&) {
         WriteFile(at, "old");
         fs::permissions(at, fs::perms::owner_read);
       }, false},
  };
  for (const Case& c : cases) {
    for (const AtomicFile::Target target : {AtomicFile::kMayExist, AtomicFile::kAbsent}) {
      SCOPED_TRACE(std::string(c.name) + (target == AtomicFile::kAbsent ? ", thought absent" : ""));
      const fs::path at = Path("kick.wav");
      AtomicFile file(at.string(), target);
      ASSERT_TRUE(file.IsOpen()) << file.error();
      EXPECT_TRUE(file.Write("new", 3));
      c.make(at, outside_);
      // Taken after make and before Commit, so a refused target can be shown to have kept its
      // type.
      const auto before = fs::symlink_status(at).type();
      EXPECT_EQ(file.Commit(), c.replaced) << file.error();
      if (c.replaced) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
        EXPECT_EQ(ReadFile(at), "new");
      } else {
        EXPECT_NE(file.error().find("cannot write " + at.string()), std::string::npos) << file.error();
        EXPECT_EQ(fs::symlink_status(at).type(), before);
      }
      if (std::string(c.name) == "a regular file") {
        EXPECT_EQ(fs::status(at).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      }
      EXPECT_TRUE(TemporaryFiles().empty());
      // Gives the owner access back before the removal, as a case may have left a read-only file.
      // With nofollow, a link still standing here would not pass the change on to the file
      // outside.
      fs::permissions(at, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow);
      fs::remove_all(at);
    }
  }
  EXPECT_EQ(ReadFile(outside_ / "target"), "outside");
  EXPECT_FALSE(fs::exists(outside_ / "new"));
}

TEST_F(AtomicFileTest, ABatchPutsItsFilesInPlaceOnlyAtCommitEachOrItsErrorAndSyncsTheFolderOnce) {
  WriteFile(Path("b.wav"), "old b");
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav"};
  {
    AtomicFileBatch batch;
    for (const std::string& name : names) {
      // Only b.wav exists at this point, so the batch mixes one replacement with three paths found
      // free.
      AtomicFile file(Path(name).string(), name == "b.wav" ? AtomicFile::kMayExist : AtomicFile::kAbsent);
      // "new " and a name such as "a.wav" make 4 + 5 = 9 bytes; a name of another length would
      // need another count.
      ASSERT_TRUE(file.Write(("new " + name).data(), 9)) << file.error();
      // The batch takes over the pending file. The moved-from object is destroyed at the end of
      // this pass and must not discard what the batch now holds.
      batch.Add(std::move(file));
    }
    fs::create_directory(Path("c.wav"));  // came while the batch waited
    EXPECT_FALSE(fs::exists(Path("a.wav")));
    EXPECT_EQ(ReadFile(Path("b.wav")), "old b");
    EXPECT_TRUE(TemporaryFiles().empty());
    // The counter runs on across the process, so the difference is compared: four files in one
    // folder should cost one sync of that folder.
    const uint64_t syncs = DirectorySyncCount();
    const std::vector<std::string> errors = batch.Commit();
    EXPECT_EQ(DirectorySyncCount() - syncs, 1u);
    // One entry per file in the order of Add, empty on success. The failure at c.wav must not keep
    // d.wav, which comes after it, from being put in place.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "", "", "cannot write " + Path("c.wav").string() + ": not a regular file", ""}));
    EXPECT_TRUE(batch.empty());
  }
  EXPECT_EQ(ReadFile(Path("a.wav")), "new a.wav");
  EXPECT_EQ(ReadFile(Path("b.wav")), "new b.wav");
  EXPECT_TRUE(fs::is_directory(Path("c.wav")));
  EXPECT_EQ(ReadFile(Path("d.wav")), "new d.wav");
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_FALSE(testing::HoldsUnnamedFileIn(::getpid(), dir_));

  // A batch that ends without Commit leaves every target as it was.
  {
    AtomicFileBatch batch;
    // One target that exists and one that does not: the first must keep its content, the second
    // must not appear.
    for (const char* name : {"b.wav", "e.wav"}) {
      AtomicFile file(Path(name).string());
      ASSERT_TRUE(file.Write("lost", 4)) << file.error();
      batch.Add(std::move(file));
    }
  }
  EXPECT_EQ(ReadFile(Path("b.wav")), "new b.wav");
  EXPECT_FALSE(fs::exists(Path("e.wav")));
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_FALSE(testing::HoldsUnnamedFileIn(::getpid(), dir_));
}

// Batches committed at once on many threads, their fsyncs shared with the
// helper threads, each file's error in its place.
TEST_F(AtomicFileTest, BatchesSyncedBesideHelpersOnManyThreadsPutEachFileInPlaceOrGiveItsError) {
  const testing::FsyncHooks besideHelpers(false, true);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
    AllowUnnamedTemporaryFiles(unnamed);
    constexpr int kThreads = 6;
    constexpr int kBatches = 3;
    // Full batches, with indices 5 and 9 playing special parts in them.
    const size_t files = AtomicFileBatch::kMostFiles;
    // Thread 2, batch 1, file 5 gives "u2-1-5.wav" in the first pass and "n2-1-5.wav" in the
    // second. The prefix matters because the first pass leaves its files in the folder, and the
    // second needs its paths free.
    const auto name = [&](int t, int b, size_t i) {
      return (unnamed ? "u" : "n") + std::to_string(t) + "-" + std::to_string(b) + "-" + std::to_string(i) + ".wav";
    };
    // File 5 of each batch replaces an old file; file 9's path is a folder by the time it commits.
    for (int t = 0; t < kThreads; ++t) {
      for (int b = 0; b < kBatches; ++b) WriteFile(Path(name(t, b, 5)), "old");
    }
    // One slot per batch, sized before the threads start. Thread 2, batch 1 writes slot 2 * 3 + 1
    // = 7 of 18; no two threads share a slot, so no lock is needed.
    std::vector<std::vector<std::string>> errors(kThreads * kBatches);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop goes on changing it while the threads run. The
      // rest is captured by reference and outlives the threads, which are joined below.
      threads.emplace_back([&, t] {
        for (int b = 0; b < kBatches; ++b) {
          AtomicFileBatch batch;
          for (size_t i = 0; i < files; ++i) {
            AtomicFile file(Path(name(t, b, i)).string(), i == 5 ? AtomicFile::kMayExist : AtomicFile::kAbsent);
            const std::string bytes = "bytes of " + name(t, b, i);
            file.Write(bytes.data(), bytes.size());
            batch.Add(std::move(file));
          }
          // Made after the batch has taken file 9 and before its Commit, so the file opened on a
          // free path and the refusal has to come from Commit.
          fs::create_directory(Path(name(t, b, 9)));
          errors[static_cast<size_t>(t * kBatches + b)] = batch.Commit();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
      for (int b = 0; b < kBatches; ++b) {
        const std::vector<std::string>& given = errors[static_cast<size_t>(t * kBatches + b)];
        // Fatal on a mismatch, because the loop below indexes given up to files.
        ASSERT_EQ(given.size(), files);
        for (size_t i = 0; i < files; ++i) {
          const fs::path path = Path(name(t, b, i));
          if (i == 9) {
            EXPECT_EQ(given[i], "cannot write " + path.string() + ": not a regular file");
            EXPECT_TRUE(fs::is_directory(path));
          } else {
            EXPECT_EQ(given[i], "") << path;
            EXPECT_EQ(ReadFile(path), "bytes of " + name(t, b, i));
          }
        }
      }
    }
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_FALSE(testing::HoldsUnnamedFileIn(::getpid(), dir_));
  }
  // The last pass left unnamed files switched off; later tests in this process expect them on.
  AllowUnnamedTemporaryFiles(true);
}

TEST_F(AtomicFileTest, ReplacementKeepsTheTargetsPermissionBits) {
  const fs::path target = Path("kick.wav");
  WriteFile(target, "old");
  // Mode 0604, readable by others but not by the group. A usual umask does not produce this, so
  // the check shows that the bits came from the old file.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_TRUE(ReplaceFileAtomically(target.string(), "new"));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

// Runs write in a child process that the signal ends while its file is half written.
int KillMidWrite(const fs::path& target, int signal, bool cleanupOnSignals) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Installed in the child alone, so the test process keeps its own signal handling.
    if (cleanupOnSignals) RemoveTemporaryFilesOnSignals();
    AtomicFile file(target.string());
    file.Write("half", 4);
    ::raise(signal);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Gives the number of the signal that ended the child, or -1 if it exited normally. A handler
  // that cleaned up and then let the child run on to _exit would therefore give -1 and fail the
  // test.
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(AtomicFileTest, AnInterruptedWriteLeavesTheOldFileAndCleansUpItsTemporaryFile) {
  const fs::path target = Path("kick.wav");
  WriteFile(target, "old");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EQ(KillMidWrite(target, signal, true), signal);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(TemporaryFiles().empty()) << signal;
  }

  // A file has no name while it is written, new or not: even SIGKILL leaves nothing.
  const fs::path fresh = Path("new.wav");
  // SIGKILL cannot be caught, so no handler gets to run here: the system itself drops an unnamed
  // file once the last descriptor to it closes.
  EXPECT_EQ(KillMidWrite(fresh, SIGKILL, true), SIGKILL);
  EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_EQ(KillMidWrite(target, SIGKILL, true), SIGKILL);
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_TRUE(TemporaryFiles().empty());

  // Without unnamed files nothing can clean up after SIGKILL; a later run
  // removes the file once it is stale.
  {
    // The child inherits this setting through fork, so its half-written file has a name in the
    // folder and outlives it.
    const NamedTemporaryFilesOnly namedOnly;
    EXPECT_EQ(KillMidWrite(target, SIGKILL, true), SIGKILL);
  }
  EXPECT_EQ(ReadFile(target), "old");
  const std::vector<std::string> left = TemporaryFiles();
  // Fatal, because left[0] is used below.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_.string()), 0);  // it might still be written
  const fs::path stale = Path(left[0]);
  // Moves the file's time two minutes back instead of waiting for it to age; the same call that
  // just returned 0 must now remove it.
  fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::minutes(2));
  WriteFile(Path(".boomforge-1-2.tmp.keep"), "not ours");
  // This folder has a matching name and gets the same old time as the stale file, so its type
  // alone is what must spare it.
  fs::create_directory(Path(".boomforge-3-4.tmp"));
  fs::last_write_time(Path(".boomforge-3-4.tmp"), fs::last_write_time(stale));
  // The result counts the files removed: the stale one, and neither of the two decoys.
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_.string()), 1);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(Path(".boomforge-1-2.tmp.keep")));
  EXPECT_TRUE(fs::is_directory(Path(".boomforge-3-4.tmp")));
  EXPECT_EQ(ReadFile(target), "old");
}

TEST(AtomicTemporaryName, MatchesOnlyOurPattern) {
  // The accepted form is ".boomforge-", digits, "-", digits, ".tmp". Each refused name breaks it
  // in one place or more: an empty number, a letter among the digits, no leading dot, another
  // ending, or a single number without the second dash.
  const std::pair<const char*, bool> cases[] = {
      {".boomforge-123-456.tmp", true}, {".boomforge-1-0.tmp", true},
      {".boomforge--456.tmp", false},   {".boomforge-123-.tmp", false},
      {".boomforge-12a-4.tmp", false},  {"boomforge-123-456.tmp", false},
      {".boomforge-123-456.wav", false}, {".boomforge-123456.tmp", false},
      {".boomforge-.tmp", false},       {"kick.wav", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(IsAtomicTemporaryName(name), ours) << name;
}

}  // namespace
}  // namespace boomforge
