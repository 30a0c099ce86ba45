#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/audio_output.h"
#include "tests/ui/qt_app.h"
#include "ui/mainform.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

// A 44-byte-header PCM WAV file as the renderer writes: mono, 44100 Hz, 16 bits.
void WriteWav(const fs::path& path, const Samples& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  PutU32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, 1);
  PutU32(out, 44100);
  PutU32(out, 44100 * 2);
  PutU16(out, 2);
  PutU16(out, 16);
  out += "data";
  PutU32(out, dataBytes);
  for (std::int16_t s : samples) PutU16(out, static_cast<std::uint16_t>(s));
  std::ofstream(path, std::ios::binary) << out;
}

Samples ReadSamples(const fs::path& path, size_t skipBytes) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Samples samples;
  for (size_t i = skipBytes; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
  }
  return samples;
}

Samples Ramp(size_t count, int step) {
  Samples samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<int>(i) * step % 20000 - 10000);
  return samples;
}

// Where needle occurs in haystack from `from` on, or haystack.end().
Samples::const_iterator Find(const Samples& haystack, Samples::const_iterator from,
                             const Samples& needle) {
  return std::search(from, haystack.end(), needle.begin(), needle.end());
}

constexpr const char* kShortSound =
    "[General]\nVersion=Boomforge v1.0\n[Tone]\nOn=1\nLevel=120\nEnvelope=0,100 2000,50 3000,0\n"
    "[Noise]\nOn=0\n[Overtones]\nOn=0\n[NoiseBand]\nOn=0\n[NoiseBand2]\nOn=0\n[Distortion]\nOn=0\n";

class MainFormPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    home_ = fs::temp_directory_path() / ("boomforge_playback_" + std::to_string(random()));
    fs::create_directories(home_ / "rock");
    // Before SDL starts: the device writes what it plays into a file, as fast as it can.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (home_ / "device.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("BOOMFORGE_COLOURS", "16777216", 1);
    program_.programDir = home_;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  // Bounded wait until the device has taken every sample.
  void WaitForSilence(MainForm& form) {
    for (int i = 0; i < 500 && form.audio().Busy(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(form.audio().Busy());
  }

  void ClickItem(MainForm& form, int row) {
    QWidget* viewport = form.fileList->viewport();
    const QPointF at = form.fileList->visualItemRect(form.fileList->item(row)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  }

  fs::path home_;
  Program program_;
};

TEST_F(MainFormPlaybackTest, ChosenEntriesAndPlayReachTheDeviceInTurn) {
  const Samples kick = Ramp(2205, 37);
  const Samples snare = Ramp(2205, 53);
  std::ofstream(home_ / "rock" / "KICK1.BF") << kShortSound;
  WriteWav(home_ / "rock" / "KICK1.WAV", kick);
  WriteWav(home_ / "rock" / "SNARE.WAV", snare);
  std::ofstream(home_ / "rock" / "tom.bf") << kShortSound;

  Samples rendered;
  {
    MainForm form(program_);
    form.StartUp("");
    ASSERT_EQ(form.fileList->count(), 3);  // Kick1, Snare, Tom
    form.fileList->setCurrentRow(1);
    WaitForSilence(form);
    ClickItem(form, 0);
    WaitForSilence(form);
    ClickItem(form, 0);  // the chosen entry again
    WaitForSilence(form);
    form.fileList->setCurrentRow(2);  // no WAV: nothing plays
    EXPECT_FALSE(form.audio().Busy());
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(form.fileList, &f2);
    WaitForSilence(form);

    form.fileList->setCurrentRow(0);
    form.butLoad->click();
    form.butPlay->click();
    EXPECT_TRUE(form.warning->isHidden());
    WaitForSilence(form);
    rendered = ReadSamples(program_.TempWavPath, 44);
  }  // closing the device writes out its last buffer

  const Samples device = ReadSamples(home_ / "device.raw", 0);
  ASSERT_GT(rendered.size(), 2400u);
  auto at = Find(device, device.begin(), snare);
  const Samples* const order[] = {&kick, &kick, &snare, &kick, &rendered};
  for (const Samples* next : order) {
    ASSERT_NE(at, device.end()) << "device got " << device.size() << " samples";
    at = Find(device, at + 1, *next);
  }
  EXPECT_NE(at, device.end());
}

}  // namespace
}  // namespace boomforge
