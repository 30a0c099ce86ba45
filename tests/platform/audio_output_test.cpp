// SPDX-License-Identifier: MIT
#include "platform/audio_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_files.h"
#include "tests/wav_bytes.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

using testing::Chunk;
using testing::FormatBody;
using testing::PutLe;
using testing::Riff;

// A 44-byte-header PCM WAV file of 16-bit samples.
void WriteWav(const fs::path& path, const std::vector<std::int16_t>& samples, std::uint32_t rate,
              std::uint16_t channels) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk when the function returns.
  std::ofstream(path, std::ios::binary)
      << Riff(Chunk("fmt ", FormatBody(1, channels, rate, 16)) +
              Chunk("data", testing::SampleBytes(samples)));
}

// The values climb in steps of 37 and wrap within -10000 to 9999: index 540 gives 9980 and index
// 541 gives -9983. The run starts at -10000, so silence written by the device cannot pass for its
// beginning.
std::vector<std::int16_t> Ramp(size_t count) {
  std::vector<std::int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    // The remainder becomes an int before the subtraction, since an unsigned value below 10000
    // would wrap around.
    samples[i] = static_cast<std::int16_t>(static_cast<int>(i * 37 % 20000) - 10000);
  }
  return samples;
}

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
  }
  testing::TempDir temp_{"boomforge-audio-"};
  fs::path root_;
};

TEST_F(AudioOutputTest, SamplesReachTheDeviceUnchanged) {
  const fs::path out = root_ / "device.raw";
  // SDL reads both variables when it starts its audio driver, so they have to be set before Play.
  // The disk driver writes the samples to the named file instead of a sound card.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  const std::vector<std::int16_t> samples = Ramp(4410);
  WriteWav(root_ / "ramp.wav", samples, 44100, 1);
  {
    AudioOutput audio;
    ASSERT_TRUE(audio.Play(root_ / "ramp.wav")) << audio.LastError();
    // Bounded wait for the disk driver to take the queue (about 0.1 s of audio).
    for (int i = 0; i < 500 && audio.Busy(); ++i) {
      // At most 500 waits of 10 ms, so a queue that never empties fails the test after about 5 s
      // instead of hanging it.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(audio.Busy());
  }  // closing the device writes out its last buffer

  const std::string bytes = testing::ReadFile(out);
  std::vector<std::int16_t> written(bytes.size() / 2);
  for (size_t i = 0; i < written.size(); ++i) {
    // Going through uint8_t keeps a negative char from spreading its sign over the other byte. The
    // bytes F0 D8 give 0xD8F0, which is -10000.
    written[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  // Looks for the whole run anywhere in the output, because the device may also have written
  // silence around it.
  const auto at = std::search(written.begin(), written.end(), samples.begin(), samples.end());
  EXPECT_NE(at, written.end()) << "device got " << written.size() << " samples";
}

TEST_F(AudioOutputTest, PlayReportsFilesThatCannotBePlayed) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ofstream(root_ / "empty.tmp").close();  // the temporary file before the first render
  std::ofstream(root_ / "text.wav") << "not a wave file at all, just some words";
  WriteWav(root_ / "ok.wav", Ramp(441), 44100, 1);

  AudioOutput audio;
  EXPECT_FALSE(audio.Play(root_ / "missing.wav"));
  EXPECT_FALSE(audio.LastError().empty());
  EXPECT_FALSE(audio.Play(root_ / "empty.tmp"));
  EXPECT_FALSE(audio.Play(root_ / "text.wav"));
  // A directory can be named like a file but holds no sound.
  EXPECT_FALSE(audio.Play(root_));
  EXPECT_TRUE(audio.Play(root_ / "ok.wav")) << audio.LastError();
  // A Play that succeeds clears the message of the failures before it.
  EXPECT_TRUE(audio.LastError().empty());
}

TEST_F(AudioOutputTest, WithoutADevicePlaySaysWhatFailed) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  WriteWav(root_ / "ok.wav", Ramp(441), 44100, 1);
  {
    AudioOutput audio;
    EXPECT_FALSE(audio.Play(root_ / "ok.wav"));
    // Searching from position 0 only makes this a test for the prefix; the next check wants a
    // reason after it.
    EXPECT_EQ(audio.LastError().rfind("no audio device: ", 0), 0u) << audio.LastError();
    EXPECT_GT(audio.LastError().size(), std::string("no audio device: ").size());
  }
  // The environment outlives this test, so a driver that works is put back.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(AudioOutputTest, StopAndANewPlayEndTheSoundThatIsPlaying) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  WriteWav(root_ / "long.wav", Ramp(44100 * 5), 44100, 1);
  // 220500 values in two channels are 110250 frames, which at 22050 Hz also last 5 s: long enough
  // to be still playing at the checks.
  WriteWav(root_ / "other.wav", Ramp(44100 * 5), 22050, 2);  // converted for the device

  AudioOutput audio;
  audio.Stop();  // nothing playing yet
  ASSERT_TRUE(audio.Play(root_ / "long.wav"));
  EXPECT_TRUE(audio.Busy());
  audio.Stop();
  EXPECT_FALSE(audio.Busy());

  ASSERT_TRUE(audio.Play(root_ / "long.wav"));
  EXPECT_TRUE(audio.Play(root_ / "other.wav")) << audio.LastError();
  EXPECT_TRUE(audio.Busy());
  // Even a Play that fails ends the sound before it, so the old one does not go on under the new
  // request.
  EXPECT_FALSE(audio.Play(root_ / "missing.wav"));
  EXPECT_FALSE(audio.Busy());
}


// The process's peak resident memory in KiB since the last ResetPeakMemory.
long PeakMemoryKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Skips the 6 characters of the label; stol then passes over the blanks and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
// On Linux, writing 5 here sets the recorded peak back to the present resident size.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST_F(AudioOutputTest, ALongWavIsPlayedWithoutBeingLoaded) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // A gigabyte of silence, stored as a hole: only its header takes disk space.
  const fs::path wav = root_ / "long.wav";
  WriteWav(wav, {}, 44100, 1);
  constexpr std::uint32_t kDataBytes = 1u << 30;
  {
    // Opening for both reading and writing keeps the existing header; writing alone would empty
    // the file.
    std::fstream file(wav, std::ios::binary | std::ios::in | std::ios::out);
    std::string sizes;
    // The RIFF size at offset 4 leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the
    // data.
    PutLe(sizes, 36 + kDataBytes, 4);
    file.seekp(4);
    file.write(sizes.data(), 4);
    sizes.clear();
    PutLe(sizes, kDataBytes, 4);
    // The data size follows 12 bytes of RIFF header, 24 of format chunk and 4 of chunk name.
    file.seekp(40);
    file.write(sizes.data(), 4);
  }
  // Growing the file must wait until the stream above is closed and its header bytes are written.
  fs::resize_file(wav, 44 + kDataBytes);

  AudioOutput audio;
  ASSERT_TRUE(audio.Play(root_ / "long.wav"));  // opens the device first
  audio.Stop();
  // The first Play has already paid for the device, so the peak measured from here on belongs to
  // the second one.
  ResetPeakMemory();
  const long before = PeakMemoryKib();
  ASSERT_TRUE(audio.Play(root_ / "long.wav")) << audio.LastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(audio.Busy());
  audio.Stop();
  // 64 MiB leaves room for buffers and noise but is far below the 1024 MiB that loading the
  // samples would take.
  EXPECT_LT(PeakMemoryKib() - before, 64 * 1024);
}

TEST_F(AudioOutputTest, A24BitFileIsStreamedThroughTheConverter) {
  const fs::path out = root_ / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  // Longer than the converter's pieces, so that several are read while it plays.
  const std::vector<std::int16_t> samples = Ramp(30000);
  std::string data;
  for (const std::int16_t s : samples) {
    // A zero low byte under the 16-bit value makes a 24-bit sample 256 times as large, so dropping
    // that byte returns the value exactly: -10000 is stored as 00 F0 D8.
    data.push_back('\0');
    PutLe(data, static_cast<std::uint16_t>(s), 2);
  }
  std::ofstream(root_ / "deep.wav", std::ios::binary)
      << Riff(Chunk("fmt ", FormatBody(1, 1, 44100, 24)) + Chunk("data", data));
  {
    AudioOutput audio;
    ASSERT_TRUE(audio.Play(root_ / "deep.wav")) << audio.LastError();
    for (int i = 0; i < 500 && audio.Busy(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(audio.Busy());
  }
  std::ifstream in(out, std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> written(bytes.size() / 2);
  for (size_t i = 0; i < written.size(); ++i) {
    written[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  const auto at = std::search(written.begin(), written.end(), samples.begin(), samples.end());
  EXPECT_NE(at, written.end()) << "device got " << written.size() << " samples";
}

}  // namespace
}  // namespace boomforge
