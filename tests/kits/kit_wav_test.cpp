// SPDX-License-Identifier: MIT
#include "kits/kit_wav.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/test_files.h"

namespace boomforge {
namespace {

using testing::TempDir;
using testing::WriteFile;

std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

TEST(KitWav, ReadsItsOwnFilesAndSkipsOtherChunks) {
  TempDir dir;
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  const std::string canonical = KitWavBytes(samples);
  ASSERT_EQ(canonical.size(), 44u + 12u);
  std::string error;
  WriteFile(dir.path() / "a.wav", canonical);
  EXPECT_EQ(ReadKitWav((dir.path() / "a.wav").string(), error), samples) << error;

  // A LIST chunk of odd length (with its pad byte) between fmt and data.
  std::string tagged =
      canonical.substr(0, 36) + "LIST" + Le32(3) + "abc" + '\0' + canonical.substr(36);
  WriteFile(dir.path() / "b.wav", tagged);
  EXPECT_EQ(ReadKitWav((dir.path() / "b.wav").string(), error), samples) << error;

  // A data chunk cut short keeps its whole samples.
  WriteFile(dir.path() / "c.wav", canonical.substr(0, canonical.size() - 3));
  EXPECT_EQ(ReadKitWav((dir.path() / "c.wav").string(), error),
            std::vector<int16_t>(samples.begin(), samples.end() - 2));
}

TEST(KitWav, RefusesWhatItCannotExport) {
  TempDir dir;
  const std::string good = KitWavBytes({1, 2, 3});
  const auto with = [&](size_t at, std::string bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "not a WAV file"},
      {"RIFF" + Le32(4) + "WAVE", "not a WAV file"},
      {with(8, "AVI "), "not a WAV file"},
      {with(20, std::string("\x03\x00", 2)), "not 16-bit mono 44.1 kHz PCM"},  // floating point
      {with(22, std::string("\x02\x00", 2)), "not 16-bit mono 44.1 kHz PCM"},  // stereo
      {with(24, Le32(48000)), "not 16-bit mono 44.1 kHz PCM"},
      {with(34, std::string("\x08\x00", 2)), "not 16-bit mono 44.1 kHz PCM"},
      {with(12, "junk"), "not a WAV file"},             // no fmt chunk before the data
      {with(16, Le32(0xFFFFFFF0u)), "not a WAV file"},  // a chunk longer than the file
      {good.substr(0, 44), "holds no samples"},
  };
  for (const auto& c : cases) {
    WriteFile(dir.path() / "x.wav", c.bytes);
    std::string error;
    EXPECT_FALSE(ReadKitWav((dir.path() / "x.wav").string(), error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(ReadKitWav((dir.path() / "missing.wav").string(), error));
  EXPECT_EQ(error, "cannot read");
  EXPECT_FALSE(ReadKitWav(dir.path().string(), error)) << "a folder";
  // A pipe under a WAV's name is refused at once, not waited on.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.wav").c_str(), 0600), 0);
  EXPECT_FALSE(ReadKitWav((dir.path() / "pipe.wav").string(), error));
  EXPECT_EQ(error, "cannot read");
}

}  // namespace
}  // namespace boomforge
