// SPDX-License-Identifier: MIT
#include "synth/wav_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "synth/render.h"
#include "tests/file_faults.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TemporaryFilesIn;
using testing::WriteFile;

// Checks what RenderSound leaves on disk when the target cannot be written, is no regular file or
// is a symbolic link. The fixture holds a start-up sound and a fresh directory, and Render passes
// both on with the path under test. After a failure the target must be as it was, with no
// temporary file beside it. RenderResult tells how far the call came: prepared without ok is a
// failure while writing, neither is a refusal beforehand.
class WavFileTest : public ::testing::Test {
 protected:
  WavFileTest() { SetStartupEnvelopes(envelopes_); }
  RenderResult Render(const fs::path& path) {
    return RenderSound(p_, envelopes_, state_, path.string());
  }

  testing::TempDir temp_{"boomforge-wav-"};
  // A reference into temp_, so temp_ has to be declared first.
  const fs::path& dir_ = temp_.path();
  SoundParameters p_;
  EnvelopeTable envelopes_;
  EngineState state_;
};

TEST_F(WavFileTest, AFullDiskDuringTheRenderKeepsTheOldWavAndLeavesNoTemporaryFile) {
  const fs::path wav = dir_ / "kick.wav";
  const std::string old(30000, 'o');
  WriteFile(wav, old);
  RenderResult result;
  {
    // 44 header bytes and 2 * 10800 sample bytes make 21,644, so the limit strikes in the middle
    // of the file. The block ends before the checks.
    const testing::FileSizeLimit limit(8000);  // the start-up sound needs 21,644 bytes
    result = Render(wav);
  }
  EXPECT_TRUE(result.prepared);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("cannot write " + wav.string() + ": File too large"),
            std::string::npos)
      << result.reason;
  EXPECT_EQ(ReadFile(wav), old);
  EXPECT_TRUE(TemporaryFilesIn(dir_).empty());

  // Nothing was there before: nothing is there after.
  {
    const testing::FileSizeLimit limit(8000);
    EXPECT_FALSE(Render(dir_ / "new.wav").ok);
  }
  // symlink_status does not follow links, so a dangling link left here would be noticed too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "new.wav")));
  EXPECT_TRUE(TemporaryFilesIn(dir_).empty());
}

TEST_F(WavFileTest, APathThatIsNoRegularFileIsRefusedAtOnceAndStaysAsItWas) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo.wav").c_str(), 0600), 0);
  fs::create_directory(dir_ / "dir.wav");
  for (const fs::path& path : {dir_ / "fifo.wav", dir_ / "dir.wav", fs::path("/dev/full")}) {
    SCOPED_TRACE(path);
    // Not every system has /dev/full.
    if (!fs::exists(path)) continue;
    const fs::file_type before = fs::symlink_status(path).type();
    const RenderResult result = Render(path);  // a pipe without a reader would block for ever
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.prepared);
    EXPECT_NE(result.reason.find("not a regular file"), std::string::npos) << result.reason;
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
  EXPECT_TRUE(TemporaryFilesIn(dir_).empty());
  EXPECT_TRUE(TemporaryFilesIn("/dev").empty());
}

TEST_F(WavFileTest, ALinkAtThePathIsReplacedAndNothingIsWrittenThroughIt) {
  const testing::TempDir outside("boomforge-outside-");
  WriteFile(outside.path() / "victim.wav", "keep");
  fs::create_symlink(outside.path() / "victim.wav", dir_ / "kick.wav");
  // A writer that opened this path directly would create the file outside.
  fs::create_symlink(outside.path() / "created.wav", dir_ / "snare.wav");  // dangling

  EXPECT_TRUE(Render(dir_ / "kick.wav").ok);
  EXPECT_TRUE(Render(dir_ / "snare.wav").ok);
  for (const char* name : {"kick.wav", "snare.wav"}) {
    // With plain status a link to a regular file would pass as well.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / name))) << name;
    EXPECT_EQ(fs::file_size(dir_ / name), 44u + 2u * 10800u) << name;
  }
  EXPECT_EQ(ReadFile(outside.path() / "victim.wav"), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside.path() / "created.wav")));
}

}  // namespace
}  // namespace boomforge
