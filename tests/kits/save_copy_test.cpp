// SPDX-License-Identifier: MIT
// Save's copy of the temporary WAV into the kit under faults.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "kits/sound_saving.h"
#include "tests/file_faults.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// Puts CopyFileSafely before three awkward targets in one kit: an old WAV that a size limit keeps
// it from replacing, a named pipe and a symbolic link. The first two must make it fail and leave
// the target as it was. The link gives way to a regular file, while the file it pointed to keeps
// its bytes.
TEST(SaveCopy, KeepsTheOldWavOnAFullDiskAndNeverWritesThroughALinkOrIntoAPipe) {
  const testing::TempDir kit("boomforge-save-");
  const testing::TempDir outside("boomforge-outside-");
  const fs::path from = kit.path() / "BoomFrg~.tmp";
  WriteFile(from, std::string(100000, 'n'));

  WriteFile(kit.path() / "kick.wav", "old kick");
  {
    // Half the size of the source, so the new WAV cannot be written in full; the scope confines
    // the limit to this copy.
    const testing::FileSizeLimit limit(50000);
    EXPECT_FALSE(CopyFileSafely(from, kit.path() / "kick.wav"));
  }
  EXPECT_EQ(ReadFile(kit.path() / "kick.wav"), "old kick");

  ASSERT_EQ(::mkfifo((kit.path() / "pipe.wav").c_str(), 0600), 0);
  EXPECT_FALSE(CopyFileSafely(from, kit.path() / "pipe.wav"));  // at once, no reader needed
  EXPECT_TRUE(fs::is_fifo(kit.path() / "pipe.wav"));

  WriteFile(outside.path() / "victim.wav", "outside");
  fs::create_symlink(outside.path() / "victim.wav", kit.path() / "snare.wav");
  EXPECT_TRUE(CopyFileSafely(from, kit.path() / "snare.wav"));
  EXPECT_FALSE(fs::is_symlink(kit.path() / "snare.wav"));
  EXPECT_EQ(ReadFile(kit.path() / "snare.wav"), std::string(100000, 'n'));
  EXPECT_EQ(ReadFile(outside.path() / "victim.wav"), "outside");
  EXPECT_TRUE(testing::TemporaryFilesIn(kit.path()).empty());
}

}  // namespace
}  // namespace boomforge
