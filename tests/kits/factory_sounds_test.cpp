// Every factory sound loads, is written exactly as the window would save it,
// and renders to a usable drum sound: not silent, not clipped for long (unless
// it says it is a distortion sound), and no longer than a cymbal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/render.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

constexpr int kSilentPeak = 1000;
constexpr int kClipLevel = 32700;
constexpr int kLongestClippedRun = 8;  // samples at the clip level in a row
constexpr double kLongestSoundSeconds = 2.5;
constexpr int kMinSoundsPerKit = 10;
constexpr int kMaxSoundsPerKit = 16;
constexpr size_t kMaxNameLength = 8;
constexpr size_t kWavHeaderBytes = 44;

const fs::path& FactoryKitsDir() {
  static const fs::path dir = fs::path(BOOMFORGE_SOURCE_DIR) / "data" / "kits";
  return dir;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsSoundFile(const fs::directory_entry& entry) {
  return entry.is_regular_file() && Lower(entry.path().extension().string()) == ".bf";
}

std::vector<fs::path> SortedEntries(const fs::path& dir) {
  std::vector<fs::path> entries;
  if (fs::is_directory(dir)) {
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

struct FactorySound {
  std::string kit;
  std::string name;  // file name without ".bf"
  fs::path path;
};

void PrintTo(const FactorySound& sound, std::ostream* os) { *os << sound.kit << "/" << sound.name; }

std::vector<FactorySound> FactorySounds() {
  std::vector<FactorySound> sounds;
  for (const fs::path& kit : SortedEntries(FactoryKitsDir())) {
    if (!fs::is_directory(kit)) continue;
    for (const fs::path& file : SortedEntries(kit)) {
      if (!IsSoundFile(fs::directory_entry(file))) continue;
      sounds.push_back({kit.filename().string(), file.stem().string(), file});
    }
  }
  return sounds;
}

std::vector<int16_t> WavSamples(const std::string& bytes) {
  std::vector<int16_t> samples;
  for (size_t i = kWavHeaderBytes; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]));
    const auto hi = static_cast<uint16_t>(static_cast<unsigned char>(bytes[i + 1]));
    samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))));
  }
  return samples;
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

int LongestClippedRun(const std::vector<int16_t>& samples) {
  int longest = 0;
  int run = 0;
  for (int16_t s : samples) {
    run = std::abs(static_cast<int>(s)) >= kClipLevel ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A sound that clips on purpose says so in its name or its comment.
bool IsDistortionSound(const FactorySound& sound, const SoundParameters& p) {
  const std::string name = Lower(sound.name);
  const std::string comment = Lower(p.comment);
  return name.find("dist") != std::string::npos || comment.find("distort") != std::string::npos;
}

class FactorySoundTest : public ::testing::TestWithParam<FactorySound> {
 protected:
  void SetUp() override { SetStartupEnvelopes(envelopes_); }

  fs::path TempWav() const { return dir_.path() / (GetParam().name + ".wav"); }

  testing::TempDir dir_{"boomforge-factory-"};
  SoundParameters params_;
  EnvelopeTable envelopes_;
  EngineState state_;
};

TEST_P(FactorySoundTest, FileIsExactlyWhatTheWindowWouldSave) {
  const FactorySound& sound = GetParam();
  ASSERT_TRUE(LoadSoundFile(sound.path.string(), params_, envelopes_)) << sound.path;
  // Rewriting every key onto the file must leave it byte for byte as it is:
  // every key present, every value one the controls can hold, envelopes as
  // whole numbers with the trailing blank, CR LF line ends.
  const std::string bytes = testing::ReadFile(sound.path);
  EXPECT_EQ(SoundFileText(bytes, params_, envelopes_), bytes);
  // And a new file written from the window has the same layout.
  EXPECT_EQ(SoundFileText("", params_, envelopes_), bytes);
  EXPECT_FALSE(params_.comment.empty()) << "a factory sound says what it is";
  EXPECT_LE(params_.comment.size(), 254u) << "the reader keeps only 254 characters";
}

TEST_P(FactorySoundTest, RendersAnAudibleUnclippedSound) {
  const FactorySound& sound = GetParam();
  ASSERT_TRUE(LoadSoundFile(sound.path.string(), params_, envelopes_)) << sound.path;
  const fs::path wav = TempWav();
  const RenderResult result = RenderSound(params_, envelopes_, state_, wav.string());
  const std::string bytes = testing::ReadFile(wav);
  std::error_code ignored;
  fs::remove(wav, ignored);
  ASSERT_TRUE(result.ok) << result.message << " " << result.reason;
  ASSERT_GT(bytes.size(), kWavHeaderBytes);

  const std::vector<int16_t> samples = WavSamples(bytes);
  EXPECT_GE(Peak(samples), kSilentPeak) << "silent";
  EXPECT_LE(static_cast<double>(samples.size()) / 44100.0, kLongestSoundSeconds);
  if (!IsDistortionSound(sound, params_)) {
    EXPECT_LE(LongestClippedRun(samples), kLongestClippedRun)
        << "clips without saying it is a distortion sound";
  }
}

// Test names hold only letters, digits and "_".
std::string TestNameOf(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::string SoundCaseName(const ::testing::TestParamInfo<FactorySound>& param) {
  return TestNameOf(param.param.kit + "_" + param.param.name);
}

INSTANTIATE_TEST_SUITE_P(factory, FactorySoundTest, ::testing::ValuesIn(FactorySounds()),
                         SoundCaseName);

bool IsKitFileName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxNameLength &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
         });
}

std::vector<fs::path> FactoryKits() {
  std::vector<fs::path> kits;
  for (const fs::path& entry : SortedEntries(FactoryKitsDir())) {
    if (fs::is_directory(entry)) kits.push_back(entry);
  }
  return kits;
}

class FactoryKitTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(FactoryKitTest, HoldsTenToSixteenSoundsWithShortLowerCaseNames) {
  const fs::path& kit = GetParam();
  EXPECT_TRUE(IsKitFileName(kit.filename().string())) << kit;
  int sounds = 0;
  for (const fs::path& file : SortedEntries(kit)) {
    EXPECT_EQ(file.extension().string(), ".bf") << "only sound files ship in a kit: " << file;
    if (file.extension() != ".bf") continue;
    ++sounds;
    EXPECT_TRUE(IsKitFileName(file.stem().string())) << file;
  }
  EXPECT_GE(sounds, kMinSoundsPerKit) << kit;
  EXPECT_LE(sounds, kMaxSoundsPerKit) << kit;
  EXPECT_GE(FactoryKits().size(), 3u) << "the program ships with at least three kits";
}

std::string KitCaseName(const ::testing::TestParamInfo<fs::path>& param) {
  return TestNameOf(param.param.filename().string());
}

INSTANTIATE_TEST_SUITE_P(factory, FactoryKitTest, ::testing::ValuesIn(FactoryKits()), KitCaseName);

}  // namespace
}  // namespace boomforge
