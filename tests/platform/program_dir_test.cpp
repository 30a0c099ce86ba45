#include "platform/program_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

namespace boomforge {
namespace {
namespace fs = std::filesystem;

class ProgramDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "boomforge-progdir-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    unsetenv("BOOMFORGE_HOME");
  }
  void TearDown() override {
    unsetenv("BOOMFORGE_HOME");
    std::error_code ec;
    fs::permissions(root_ / "readonly", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  fs::path root_;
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
  EXPECT_FALSE(DirectoryWritable(root_ / "file"));
}

}  // namespace
}  // namespace boomforge
