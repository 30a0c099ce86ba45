// SPDX-License-Identifier: MIT
#include "fit/audio_input.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

// Writes interleaved frames with libsndfile.
void WriteAudio(const fs::path& path, int format, int channels, int rate, const std::vector<float>& interleaved) {
  // Zeroed first, since libsndfile expects the fields that are not set here to start at zero. The
  // container comes from format and not from the file's extension.
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT leaves just this helper, which is why it returns void; the calling test runs on after a
  // failure here.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // sf_writef_float counts frames and not single samples: 9600 floats of stereo are 4800 frames.
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
  sf_close(file);
}

// silence seconds, then a sine of hz for sound seconds, on every channel (the second one inverted when asked).
std::vector<float> Tone(int channels, int rate, double silence, double sound, double hz, bool invertSecond = false) {
  std::vector<float> x;
  // The casts round down, so 0.005 s at 44100 Hz (220.5) becomes 220 frames.
  const size_t quiet = static_cast<size_t>(silence * rate), loud = static_cast<size_t>(sound * rate);
  for (size_t i = 0; i < quiet + loud; ++i) {
    // The phase runs from the first sounding frame. Its offset of 0.3 rad makes that frame 0.5 *
    // sin(0.3), about 0.148, so the sound begins with a clear step out of the silence and not with
    // a sample near zero.
    const float v = i < quiet ? 0.0f : static_cast<float>(0.5 * std::sin(2 * M_PI * hz * static_cast<double>(i - quiet) / rate + 0.3));
    for (int c = 0; c < channels; ++c) x.push_back(c == 1 && invertSecond ? -v : v);
  }
  return x;
}

// Zero counts as positive, so silence adds nothing. A sine crosses twice per period, which turns
// the count into a frequency that does not depend on level.
size_t ZeroCrossings(const std::vector<float>& x) {
  size_t count = 0;
  for (size_t i = 1; i < x.size(); ++i) count += (x[i - 1] < 0) != (x[i] < 0);
  return count;
}

TEST(TargetAudio, Reads24BitStereo48kHzAsMono44kHzWithoutItsLeadingSilence) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "hit.wav";
  WriteAudio(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, Tone(2, 48000, 0.1, 0.5, 441));
  const TargetAudio audio = LoadTargetAudio(path.string());
  ASSERT_TRUE(audio.ok) << audio.error;
  EXPECT_TRUE(audio.notice.empty());
  // The file holds 0.6 s. With the silence kept there would be 26460 samples instead of about
  // 22050; the margin of 20 leaves room for the resampler and the trimming.
  EXPECT_NEAR(static_cast<double>(audio.samples.size()), 0.5 * 44100, 20);
  EXPECT_GE(std::fabs(audio.samples.front()), 0.001f);
  // 441 Hz: 353 zero crossings from 0.05 s to 0.45 s, whatever the rate it was recorded at.
  const std::vector<float> middle(audio.samples.begin() + 2205, audio.samples.begin() + 19845);
  // The slice is 17640 samples, 0.4 s at 44100 Hz, and 2 * 441 * 0.4 is 352.8. Samples left at
  // 48000 Hz would cover only 0.3675 s and give about 324.
  EXPECT_NEAR(static_cast<double>(ZeroCrossings(middle)), 353, 2);
  float peak = 0;
  for (float v : audio.samples) peak = std::max(peak, std::fabs(v));
  // Averaging two equal channels keeps the peak at 0.5; adding them would double it.
  EXPECT_NEAR(peak, 0.5f, 0.01f);
}

TEST(TargetAudio, ReadsFlacAndResamples) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "hit.flac";
  WriteAudio(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050, Tone(1, 22050, 0, 0.3, 300));
  const TargetAudio audio = LoadTargetAudio(path.string());
  ASSERT_TRUE(audio.ok) << audio.error;
  // The file has 6615 frames at 22050 Hz, so a load that skipped resampling would return half of
  // the 13230 samples expected.
  EXPECT_NEAR(static_cast<double>(audio.samples.size()), 0.3 * 44100, 20);
}

TEST(TargetAudio, CutsWhatIsLongerThanTenSecondsAndSaysSo) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "long.wav";
  // The 12 s of sound are still too long once the leading silence is gone.
  WriteAudio(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Tone(1, 44100, 0.2, 12, 100));
  const TargetAudio audio = LoadTargetAudio(path.string());
  ASSERT_TRUE(audio.ok) << audio.error;
  // Exact, with no margin: 10 s at 44100 Hz. The cut is reported in notice while ok stays true.
  EXPECT_EQ(audio.samples.size(), 441000u);
  EXPECT_NE(audio.notice.find("longer than 10.00 s"), std::string::npos) << audio.notice;
}

TEST(TargetAudio, RefusesWhatCannotBeFittedWithAClearReason) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::vector<float> frames;
    int channels;
    const char* error;
  };
  // A level of 0.0005 is about 16 steps of 16-bit PCM, so that file is not zero and still has to
  // count as silent. The inverted channel cancels the first one in the mono mix. The last file is
  // 0.305 s long but holds only 220 sounding frames, so length has to be judged after trimming.
  const std::vector<Case> cases = {
      {"silent.wav", std::vector<float>(44100, 0.0f), 1, "silent"},
      {"below-noise-floor.wav", std::vector<float>(44100, 0.0005f), 1, "silent"},
      {"cancelling-channels.wav", Tone(2, 44100, 0, 0.5, 200, true), 2, "silent"},
      {"short.wav", Tone(1, 44100, 0.3, 0.005, 1000), 1, "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.path() / c.name;
    WriteAudio(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, 44100, c.frames);
    const TargetAudio audio = LoadTargetAudio(path.string());
    EXPECT_FALSE(audio.ok);
    EXPECT_NE(audio.error.find(c.error), std::string::npos) << audio.error;
    EXPECT_TRUE(audio.samples.empty());
  }
  // Text under an audio extension: the content decides, not the name. A missing file and a
  // directory must end in the same message.
  testing::WriteFile(dir.path() / "kick.wav", "[General]\nVersion=Boomforge v1.0\n");
  for (const fs::path& path : {dir.path() / "kick.wav", dir.path() / "missing.wav", dir.path()}) {
    SCOPED_TRACE(path.string());
    const TargetAudio audio = LoadTargetAudio(path.string());
    EXPECT_FALSE(audio.ok);
    EXPECT_NE(audio.error.find("not an audio file"), std::string::npos) << audio.error;
  }
}

}  // namespace
}  // namespace boomforge
