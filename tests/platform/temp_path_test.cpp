// SPDX-License-Identifier: MIT
#include "platform/temp_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

// TMPDIR points into the test's own directory, so the fallback is seen there.
class TempPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    fs::create_directory(root_ / "systemp");
    fs::create_directory(root_ / "program");
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmpDir_ = old;
    // Kept apart from the text, since an empty oldTmpDir_ could also mean that TMPDIR was set to
    // nothing.
    hadTmpDir_ = old != nullptr;
    setenv("TMPDIR", (root_ / "systemp").c_str(), 1);
  }
  void TearDown() override {
    if (hadTmpDir_) {
      setenv("TMPDIR", oldTmpDir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::error_code ec;
    // Some tests take the write permission away; it is given back before temp_ is destroyed.
    fs::permissions(root_ / "program", fs::perms::owner_all, ec);
  }
  fs::path PrivateFallback() const {
    // The folder carries the effective user id, so user 1000 gets
    // systemp/boomforge-1000/BoomFrg~.tmp.
    return root_ / "systemp" / ("boomforge-" + std::to_string(::geteuid())) / "BoomFrg~.tmp";
  }
  testing::TempDir temp_{"boomforge-temp-"};
  fs::path root_;
  std::string oldTmpDir_;
  bool hadTmpDir_ = false;
};

TEST_F(TempPathTest, LivesInTheProgramDirectoryAndIsEmptied) {
  const fs::path own = root_ / "program" / "BoomFrg~.tmp";
  { std::ofstream(own) << "an older render"; }
  EXPECT_EQ(MakeTempPath(root_ / "program"), own);
  EXPECT_TRUE(fs::is_regular_file(own));
  // The old text is gone, so an existing file is cut to zero bytes and not merely accepted.
  EXPECT_EQ(fs::file_size(own), 0u);
}

TEST_F(TempPathTest, ALinkInItsPlaceIsReplacedAndStaleRenderFilesAreRemoved) {
  const fs::path own = root_ / "program" / "BoomFrg~.tmp";
  { std::ofstream(root_ / "victim.wav") << "not to be emptied"; }
  // Opening this name for writing in the usual way would follow the link and empty victim.wav.
  fs::create_symlink(root_ / "victim.wav", own);
  const fs::path stale = root_ / "program" / ".boomforge-99-1.tmp";
  const fs::path fresh = root_ / "program" / ".boomforge-99-2.tmp";
  { std::ofstream(stale) << "killed render"; }
  { std::ofstream(fresh) << "render going on"; }
  // The two leftovers differ by just a digit in their names, so age has to decide: two minutes old
  // is removed, freshly written is kept because its render may still be running.
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(2));

  EXPECT_EQ(MakeTempPath(root_ / "program"), own);
  // symlink_status does not follow links, so this holds when the link itself has given way to a
  // real file. A plain is_regular_file(own) would also pass with the link still there.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(own)));
  EXPECT_EQ(fs::file_size(own), 0u);
  // "not to be emptied" is 17 bytes long, so the link's target kept its whole content.
  EXPECT_EQ(fs::file_size(root_ / "victim.wav"), 17u);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
}

TEST_F(TempPathTest, CreatesTheFileInTheProgramDirectory) {
  const fs::path own = root_ / "program" / "BoomFrg~.tmp";
  EXPECT_EQ(MakeTempPath(root_ / "program"), own);
  EXPECT_TRUE(fs::is_regular_file(own));
}

TEST_F(TempPathTest, FallsBackToTheSystemTemporaryDirectoryWhenReadOnly) {
  fs::permissions(root_ / "program", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(MakeTempPath(root_ / "program"), PrivateFallback());
  EXPECT_FALSE(fs::exists(root_ / "program" / "BoomFrg~.tmp"));
}

TEST_F(TempPathTest, FallsBackWhenTheProgramDirectoryCannotTakeTheFile) {
  EXPECT_EQ(MakeTempPath(root_ / "missing"), PrivateFallback());
  // A missing program directory leads to the fallback and is not created on the way.
  EXPECT_FALSE(fs::exists(root_ / "missing"));

  // The directory itself is writable this time, but its entry of that name cannot be opened as a
  // file.
  fs::create_directory(root_ / "program" / "BoomFrg~.tmp");  // a directory in the way
  EXPECT_EQ(MakeTempPath(root_ / "program"), PrivateFallback());
}

TEST_F(TempPathTest, FallbackDirectoryIsPrivateToTheUser) {
  fs::permissions(root_ / "program", fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path dir = MakeTempPath(root_ / "program").parent_path();
  struct stat info {};
  // lstat looks at the entry itself, so a link to a directory would not pass the S_ISDIR check.
  ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask picks the rights of group and others: mode 0700 gives 0, while 0755 would give 055.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(TempPathTest, FallbackNeverGoesThroughAPlantedLink) {
  const fs::path victim = root_ / "victim";
  fs::create_directory(victim);
  // The link takes the exact name that the private folder would have, so MakeTempPath meets it
  // where it expects its own directory.
  fs::create_directory_symlink(victim, PrivateFallback().parent_path());
  fs::permissions(root_ / "program", fs::perms::owner_read | fs::perms::owner_exec);

  const fs::path temp = MakeTempPath(root_ / "program");
  EXPECT_NE(temp.parent_path(), PrivateFallback().parent_path());
  // The line before compares names; this one resolves links, so a differently named path that
  // still ends in victim fails too.
  EXPECT_NE(fs::canonical(temp.parent_path()), fs::canonical(victim));
  EXPECT_EQ(temp.filename(), "BoomFrg~.tmp");
}

TEST_F(TempPathTest, AnInstalledCopyKeepsItsScratchFileInTheUsersCache) {
  ProgramDirectoryInputs inputs;
  inputs.exeDir = root_ / "prefix" / "bin";
  inputs.home = (root_ / "home").string();
  const fs::path data = root_ / "home" / ".local" / "share" / "boomforge";

  const fs::path cache = ScratchDirectory(inputs, data);
  EXPECT_EQ(cache, root_ / "home" / ".cache" / "boomforge");
  struct stat info {};
  // Nothing in the test made this folder, so ScratchDirectory must have created it, closed to
  // other users like the fallback folder.
  ASSERT_EQ(::lstat(cache.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
  EXPECT_EQ(MakeTempPath(cache), cache / "BoomFrg~.tmp");

  inputs.xdgCacheHome = (root_ / "xdgcache").string();
  EXPECT_EQ(ScratchDirectory(inputs, data), root_ / "xdgcache" / "boomforge");
  inputs.xdgCacheHome = "relative/cache";  // invalid, ignored
  EXPECT_EQ(ScratchDirectory(inputs, data), cache);

  // A portable folder, and $BOOMFORGE_HOME, keep it beside the programs.
  inputs.exeDir = root_ / "program";
  // home is still set here, so a cache folder could be derived, but the program directory is
  // returned all the same.
  EXPECT_EQ(ScratchDirectory(inputs, root_ / "program"), root_ / "program");
  inputs.boomforgeHome = (root_ / "mine").string();
  EXPECT_EQ(ScratchDirectory(inputs, root_ / "mine"), root_ / "mine");
}

}  // namespace
}  // namespace boomforge
