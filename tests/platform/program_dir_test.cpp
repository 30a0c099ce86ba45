// SPDX-License-Identifier: MIT
#include "platform/program_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

// Checks how the program settles on its directory, with two fixtures that each work below a fresh
// temporary directory. ProgramDirTest goes through the real process environment: SetUp saves the
// user's variables and points them below root_, and TearDown puts them back, so the lookups cannot
// touch real folders. InstalledCopyTest leaves the environment alone; it builds a small
// installation with a factory kit and passes a ProgramDirectoryInputs to ResolveProgramDirectory.
// Calling that function repeatedly on the same folders stands for starting the program again.
class ProgramDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    unsetenv("BOOMFORGE_HOME");
    // Whatever the lookup does with the user's folders, it does it in here.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      // The optional keeps "not set" apart from "set to nothing", which TearDown restores
      // differently. The text is copied because a later setenv may invalidate the pointer from
      // getenv.
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BOOMFORGE_HOME");
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ec;
    // The owner's rights come back before temp_ is destroyed. The error_code form stays quiet in
    // tests that made no such folder.
    fs::permissions(root_ / "readonly", fs::perms::owner_all, ec);
  }
  testing::TempDir temp_{"boomforge-progdir-"};
  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ProgramDirTest, IsTheDirectoryOfTheRunningExecutable) {
  const fs::path dir = ProgramDirectory("ignored");
  EXPECT_TRUE(fs::is_regular_file(dir / "platform_program_dir_test")) << dir;
  EXPECT_EQ(dir, ExecutableDirectory(nullptr));
}

TEST_F(ProgramDirTest, BoomforgeHomeIsTakenAsGivenAndNothingIsCreated) {
  const fs::path home = root_ / "not" / "there";
  setenv("BOOMFORGE_HOME", home.c_str(), 1);
  EXPECT_EQ(ProgramDirectory(nullptr), home);
  // Looking at the upper of the two missing levels shows that neither was created.
  EXPECT_FALSE(fs::exists(root_ / "not"));

  setenv("BOOMFORGE_HOME", "", 1);  // empty: as if unset
  EXPECT_EQ(ProgramDirectory(nullptr), ExecutableDirectory(nullptr));
}

TEST_F(ProgramDirTest, DirectoryWritable) {
  EXPECT_TRUE(DirectoryWritable(root_));
  EXPECT_FALSE(DirectoryWritable(root_ / "missing"));
  fs::create_directory(root_ / "readonly");
  fs::permissions(root_ / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(DirectoryWritable(root_ / "readonly"));  // also when running as root
  {
    std::FILE* f = std::fopen((root_ / "file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // An ordinary file that was just written still does not count as a writable directory.
  EXPECT_FALSE(DirectoryWritable(root_ / "file"));
}

}  // namespace
}  // namespace boomforge

namespace boomforge {
namespace {
namespace fs = std::filesystem;

class InstalledCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    fs::create_directories(root_ / "prefix" / "bin");
    // Normalizing works on the text alone and folds any dot-dot steps, so data_ can be compared
    // with returned paths by ==, which goes element by element.
    data_ = (root_ / "prefix" / "bin" / InstalledDataFromBin()).lexically_normal();
    fs::create_directories(data_ / "kits" / "analog");
    Write(data_ / "kits" / "analog" / "kick.bf", "factory");
    Write(data_ / "kits" / "analog" / "kick.wav", "factory wav");
    Write(data_ / "boomfrg.html", "manual");
    // The executable in prefix/bin, with the data beside it, is what makes these inputs an
    // installed copy; the portable test swaps exeDir.
    inputs_.exeDir = root_ / "prefix" / "bin";
    inputs_.home = (root_ / "home").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "portable", fs::perms::owner_all, ec);
  }
  static void Write(const fs::path& path, const std::string& text) {
    testing::WriteFile(path, text);
  }
  static std::string Read(const fs::path& path) { return testing::ReadFile(path); }
  testing::TempDir temp_{"boomforge-installed-"};
  fs::path root_;
  fs::path data_;
  ProgramDirectoryInputs inputs_;
};

TEST_F(InstalledCopyTest, UsesTheUserDataDirectoryWithTheFactoryKits) {
  const fs::path dir = ResolveProgramDirectory(inputs_);
  EXPECT_EQ(dir, root_ / "home" / ".local" / "share" / "boomforge");
  // The "kits" level is dropped on copying: kits/analog/kick.bf arrives as analog/kick.bf.
  EXPECT_EQ(Read(dir / "analog" / "kick.bf"), "factory");
  EXPECT_EQ(Read(dir / "analog" / "kick.wav"), "factory wav");
  EXPECT_EQ(ManualPath(dir, inputs_.exeDir), data_ / "boomfrg.html");
  EXPECT_EQ(InstalledDataDirectory(inputs_.exeDir), data_);
  // There is no installed data to be found from this folder, which is reported as an empty path.
  EXPECT_EQ(InstalledDataDirectory(root_ / "portable"), fs::path());

  inputs_.xdgDataHome = (root_ / "xdg").string();
  // The order of precedence is boomforgeHome, then xdgDataHome, then home. The XDG folder gets
  // "boomforge" appended, while boomforgeHome is used as it stands.
  EXPECT_EQ(ResolveProgramDirectory(inputs_), root_ / "xdg" / "boomforge");
  inputs_.boomforgeHome = (root_ / "mine").string();  // still wins
  EXPECT_EQ(ResolveProgramDirectory(inputs_), root_ / "mine");
}

TEST_F(InstalledCopyTest, EveryStartSeedsWhatIsNewButNeverReplacesOrResurrects) {
  fs::create_directories(root_ / "home" / ".local" / "share" / "boomforge");  // existing, empty
  const fs::path dir = ResolveProgramDirectory(inputs_);
  EXPECT_EQ(Read(dir / "analog" / "kick.bf"), "factory");
  // On the next start kick.bf and snare.bf are both absent from dir, yet just snare.bf may appear.
  // Absence alone therefore cannot decide what to copy; the lookup has to know what it delivered
  // before.
  fs::remove(dir / "analog" / "kick.bf");
  Write(dir / "analog" / "kick.wav", "edited by the user");
  Write(data_ / "kits" / "analog" / "snare.bf", "a later version's snare");

  EXPECT_EQ(ResolveProgramDirectory(inputs_), dir);
  EXPECT_FALSE(fs::exists(dir / "analog" / "kick.bf"));  // a deleted sound stays deleted
  EXPECT_EQ(Read(dir / "analog" / "kick.wav"), "edited by the user");
  EXPECT_EQ(Read(dir / "analog" / "snare.bf"), "a later version's snare");
}

TEST_F(InstalledCopyTest, PortableFolderStaysItsOwnProgramDirectoryUnlessReadOnly) {
  const fs::path portable = root_ / "portable";
  fs::create_directories(portable / "rock");
  Write(portable / "rock" / "snare.bf", "portable");
  inputs_.exeDir = portable;
  EXPECT_EQ(ResolveProgramDirectory(inputs_), portable);

  // Same inputs, but the folder can no longer be written: the lookup moves to the user's data
  // directory and takes the kits of the portable folder along.
  fs::permissions(portable, fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path dir = ResolveProgramDirectory(inputs_);
  EXPECT_EQ(dir, root_ / "home" / ".local" / "share" / "boomforge");
  EXPECT_EQ(Read(dir / "rock" / "snare.bf"), "portable");
}

}  // namespace
}  // namespace boomforge
