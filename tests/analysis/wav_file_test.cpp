// SPDX-License-Identifier: MIT
#include "analysis/wav_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wav_bytes.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

using namespace boomforge::testing;
namespace fs = std::filesystem;

// Checks ParseWav and ReadWavFile on WAV bytes built in memory and on files in a temporary folder.
// Good inputs must give back kSamples, or its beginning when the file is cut short; the values
// include both ends of the 16-bit range and small ones of either sign, so a slip in byte order or
// sign shows. Bad inputs must give the exact error text.
const std::vector<int16_t> kSamples{0, 1, -1, 32767, -32768, 1234};

TEST(WavFileTest, ReadsTheRenderersFormatAndItsRate) {
  const WavReadResult r = ParseWav(MonoWav(kSamples, 22050));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.sound.samples, kSamples);
  EXPECT_EQ(r.sound.sampleRate, 22050);
}

TEST(WavFileTest, SkipsForeignChunksAndTakesTheExtensibleFormat) {
  std::string extensible = FormatBody(0xFFFE, 1, 44100, 16);
  PutLe(extensible, 22, 2);  // extra size
  PutLe(extensible, 16, 2);  // valid bits
  PutLe(extensible, 4, 4);   // channel mask
  PutLe(extensible, 1, 2);   // sub-format: PCM
  // The sub-format code sits at offset 24 of the chunk (16 + 2 + 2 + 4). These 14 bytes fill the
  // field up to 16 and are mere filler, so the leading code alone has to decide.
  extensible += std::string(14, '\x01');
  // An odd-sized chunk before the data is padded to an even size.
  const std::string bytes = Riff(Chunk("LIST", "odd") + Chunk("fmt ", extensible) +
                                 Chunk("fact", "abcd") + Chunk("data", SampleBytes(kSamples)));
  const WavReadResult r = ParseWav(bytes);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.sound.samples, kSamples);
}

TEST(WavFileTest, AFileCutShortGivesTheSamplesItHolds) {
  std::string bytes = MonoWav(kSamples);
  bytes.resize(bytes.size() - 3);  // the last sample and half of the one before
  const WavReadResult r = ParseWav(bytes);
  ASSERT_TRUE(r.ok) << r.error;
  // 12 sample bytes less 3 leave 9, which is 4 whole samples; the odd byte is dropped.
  EXPECT_EQ(r.sound.samples, std::vector<int16_t>(kSamples.begin(), kSamples.end() - 2));
}

TEST(WavFileTest, RefusesWhatItCannotShowWithAReason) {
  const std::string pcm = Chunk("fmt ", FormatBody(1, 1, 44100, 16));
  const std::string data = Chunk("data", SampleBytes(kSamples));
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  // The short format has 4 of the 16 bytes needed, and data before the format counts as damage
  // though both chunks are well formed. In the last case the LIST chunk claims more bytes than
  // follow, so the data chunk behind it is not looked for.
  const std::vector<Case> cases{
      {"empty", "", "not a WAV file"},
      {"text", "[General]\nVersion=Boomforge v1.0\n", "not a WAV file"},
      {"stereo", Riff(Chunk("fmt ", FormatBody(1, 2, 44100, 16)) + data),
       "not 16-bit mono PCM (2 channels, 16 bits)"},
      {"8 bit", Riff(Chunk("fmt ", FormatBody(1, 1, 44100, 8)) + data),
       "not 16-bit mono PCM (1 channels, 8 bits)"},
      {"float", Riff(Chunk("fmt ", FormatBody(3, 1, 44100, 32)) + data),
       "not 16-bit mono PCM (1 channels, 32 bits)"},
      {"rate 0", Riff(Chunk("fmt ", FormatBody(1, 1, 0, 16)) + data), "impossible sample rate"},
      {"short format", Riff(Chunk("fmt ", "abcd") + data), "damaged WAV header"},
      {"data first", Riff(data + pcm), "damaged WAV header"},
      {"no data", Riff(pcm), "no sound data"},
      {"chunk past the end", Riff(pcm + "LIST\xff\xff\xff\x7f" + data), "no sound data"},
  };
  for (const Case& c : cases) {
    const WavReadResult r = ParseWav(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
  }
}

TEST(WavFileTest, ReadsOnlyRegularFilesOfAShowableLength) {
  TempDir dir;
  const fs::path wav = dir.path() / "kick.wav";
  WriteFile(wav, MonoWav(kSamples));
  EXPECT_EQ(ReadWavFile(wav).sound.samples, kSamples);

  EXPECT_EQ(ReadWavFile(dir.path() / "missing.wav").error, "can't be read");
  EXPECT_EQ(ReadWavFile(dir.path()).error, "not a file");
  // A pipe would block a plain read until someone writes to it.
  const fs::path fifo = dir.path() / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // If the open waited for a writer, the test would hang here rather than fail.
  EXPECT_EQ(ReadWavFile(fifo).error, "not a file");

  const fs::path huge = dir.path() / "huge.wav";
  WriteFile(huge, MonoWav(kSamples));
  // The header and samples stay good, so the length alone can refuse the file.
  fs::resize_file(huge, 1ull << 30);  // sparse: takes no room
  EXPECT_EQ(ReadWavFile(huge).error, "too long to show");
}

TEST(WavFileTest, ASoundLongerThanShownIsRefusedBeforeItsSamplesAreCopied) {
  // The data chunk is put on by hand, one sample over kMaxWavSamples. The RIFF size does not count
  // it, which makes no difference to a parser that walks the chunks by their own sizes.
  std::string header = Riff(Chunk("fmt ", FormatBody(1, 1, 44100, 16)));
  header += "data";
  PutLe(header, static_cast<uint32_t>(kMaxWavSamples * 2 + 2), 4);
  header += std::string(kMaxWavSamples * 2 + 2, '\0');
  EXPECT_EQ(ParseWav(header).error, "too long to show");
}

}  // namespace
}  // namespace boomforge
