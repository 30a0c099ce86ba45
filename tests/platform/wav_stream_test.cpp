// SPDX-License-Identifier: MIT
#include "platform/wav_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_files.h"
#include "tests/wav_bytes.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

using testing::PutLe;

// A WAV with the given coding and raw sample bytes; extraChunk goes before the data.
std::string Wav(uint16_t tag, uint16_t channels, uint16_t bits, const std::string& data,
                const std::string& extraChunk = "", bool extensible = false,
                uint32_t dataSize = 0xFFFFFFFFu) {
  // In the extensible form this field holds the marker 0xFFFE, and the real coding tag follows
  // further down at the start of the sub-format.
  std::string fmt = testing::FormatBody(extensible ? 0xFFFE : tag, channels, 44100, bits);
  if (extensible) {
    // The extension's own length: 2 bytes of bits, 4 of channel mask, 2 of tag and the 14 bytes
    // below make 22.
    PutLe(fmt, 22, 2);
    PutLe(fmt, bits, 2);
    PutLe(fmt, 0, 4);
    PutLe(fmt, tag, 2);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string out = "RIFF";
  // The RIFF size is left at 0. Files built this way must still open, so the reader cannot depend
  // on that field.
  PutLe(out, 0, 4);
  out += "WAVEfmt ";
  PutLe(out, static_cast<uint32_t>(fmt.size()), 4);
  out += fmt;
  out += extraChunk;
  out += "data";
  // 0xFFFFFFFF stands for "the true size". Another value lets a header promise more than there is,
  // such as 1000000 for 6 bytes.
  PutLe(out, dataSize == 0xFFFFFFFFu ? static_cast<uint32_t>(data.size()) : dataSize, 4);
  return out + data;
}

// The bytes of a literal, zero bytes included.
template <size_t N>
std::string B(const char (&text)[N]) {
  // N includes the closing zero of the literal, so a literal of three bytes has N = 4 and gives 3.
  // Building from the pointer alone would stop at the first zero byte.
  return std::string(text, N - 1);
}

std::string ReadAll(WavStream& wav, size_t piece) {
  std::string out;
  std::vector<uint8_t> buffer(piece);
  while (const size_t n = wav.Read(buffer.data(), buffer.size())) {
    // Frames are counted as delivered, not as stored: the 24-bit mono case yields 8 bytes for two
    // samples, which a 3-byte frame would not divide.
    EXPECT_EQ(n % wav.frameBytes(), 0u);
    out.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
  return out;
}

TEST(WavStream, ReadsEveryUncompressedCodingInWholeFrames) {
  const testing::TempDir dir("boomforge-wavstream-");
  const std::string stereo16 = B("\x01\x02\x03\x04\x05\x06\x07\x08");
  struct Case {
    const char* name;
    std::string file;
    WavStream::Format format;
    int channels;
    std::string samples;
  };
  // Two cases need care. The odd-sized chunk has 3 bytes plus a pad byte, and a reader that skips
  // just 3 looks for "data" one byte early. The cut file holds 6 bytes of 4-byte frames, so one
  // frame remains and 2 bytes are dropped.
  const Case cases[] = {
      {"16-bit mono", Wav(1, 1, 16, B("\x10\x00\xF0\xFF")), WavStream::Format::Signed16, 1,
       B("\x10\x00\xF0\xFF")},
      {"8-bit", Wav(1, 1, 8, B("\x80\x00\xFF")), WavStream::Format::Unsigned8, 1, B("\x80\x00\xFF")},
      {"24-bit in the upper bytes", Wav(1, 1, 24, B("\x01\x02\x03\xFD\xFE\xFF")),
       WavStream::Format::Signed32, 1, B("\x00\x01\x02\x03\x00\xFD\xFE\xFF")},
      {"32-bit", Wav(1, 1, 32, B("\x01\x02\x03\x04")), WavStream::Format::Signed32, 1, "\x01\x02\x03\x04"},
      {"float", Wav(3, 1, 32, B("\x00\x00\x80\x3F")), WavStream::Format::Float32, 1,
       B("\x00\x00\x80\x3F")},
      {"extensible float", Wav(3, 1, 32, B("\x00\x00\x80\x3F"), "", true), WavStream::Format::Float32,
       1, B("\x00\x00\x80\x3F")},
      {"stereo after an odd-sized chunk", Wav(1, 2, 16, stereo16, B("LIST\x03\x00\x00\x00" "abc" "\x00")),
       WavStream::Format::Signed16, 2, stereo16},
      {"cut short, last half frame dropped", Wav(1, 2, 16, stereo16.substr(0, 6), "", false, 1000000),
       WavStream::Format::Signed16, 2, stereo16.substr(0, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(dir.path() / "x.wav", c.file);
    // No case delivers more than 8 bytes. The large buffer meets the end of the data partly
    // filled, while the small one can be exactly full, with the end found by the next call.
    for (const size_t piece : {size_t{4096}, size_t{8}}) {
      WavStream wav;
      ASSERT_EQ(wav.Open((dir.path() / "x.wav").string()), WavStream::Opened::Ok) << wav.error();
      EXPECT_EQ(wav.format(), c.format);
      EXPECT_EQ(wav.channels(), c.channels);
      EXPECT_EQ(wav.rate(), 44100);
      EXPECT_EQ(ReadAll(wav, piece), c.samples);
    }
  }
}

TEST(WavStream, RefusesWhatIsNoWavAndNamesOtherCodings) {
  const testing::TempDir dir("boomforge-wavstream-");
  // A plain blocking open of a FIFO for reading waits for a writer, and there is none here. Open
  // has to return Failed without waiting, or the test hangs.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.wav").c_str(), 0600), 0);
  testing::WriteFile(dir.path() / "adpcm.wav", Wav(2, 1, 4, B("\x00\x00")));
  testing::WriteFile(dir.path() / "text.wav", "not a wave file at all, just some words");
  // 12 bytes of RIFF header, 8 of chunk header and 16 of format body make 36, so the file ends
  // just before "data".
  testing::WriteFile(dir.path() / "nodata.wav", Wav(1, 1, 16, B("")).substr(0, 36));
  testing::WriteFile(dir.path() / "nine.wav", Wav(1, 9, 16, B("\x00\x00")));
  testing::WriteFile(dir.path() / "empty.wav", "");
  const std::pair<const char*, WavStream::Opened> cases[] = {
      {"fifo.wav", WavStream::Opened::Failed},   {"missing.wav", WavStream::Opened::Failed},
      {"text.wav", WavStream::Opened::Failed},   {"nodata.wav", WavStream::Opened::Failed},
      {"nine.wav", WavStream::Opened::Failed},   {"empty.wav", WavStream::Opened::Failed},
      {"adpcm.wav", WavStream::Opened::OtherCoding},
  };
  for (const auto& [name, expected] : cases) {
    WavStream wav;
    EXPECT_EQ(wav.Open((dir.path() / name).string()), expected) << name;
    EXPECT_FALSE(wav.error().empty()) << name;
    uint8_t buffer[16];
    // After a failed Open the object stays usable: Read reports the end at once.
    EXPECT_EQ(wav.Read(buffer, sizeof buffer), 0u) << name;
  }
}

}  // namespace
}  // namespace boomforge
