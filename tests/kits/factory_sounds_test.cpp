// SPDX-License-Identifier: MIT
// Every factory sound loads, is written exactly as the window would save it,
// and renders, as the build renders its kit, to a usable drum sound: audible,
// never at the clip level, no overs between the samples, no DC, silent at the
// end, no longer than a cymbal, and with its energy where its name says.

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

#include <map>

#include "kits/generation.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/render.h"
#include "tests/kits/sound_measures.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

constexpr int kSilentPeak = 1000;
constexpr int kClipLevel = 32700;  // where the output stage clips
constexpr double kLargestDcPercent = 0.5;
constexpr int kSilence = 33;        // -60 dBFS
constexpr int kLoudTail = 1036;     // -30 dBFS: a sound stopping from here clicks
constexpr size_t kTailSamples = 441;       // 10 ms
constexpr size_t kFadeSamples = 44;        // 1 ms
constexpr double kLongestSoundSeconds = 2.5;
constexpr double kLevelMatchDb = 1.5;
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

// The largest |sample| in the fadeSamples before the last sample above
// kSilence: a sound that decays has little left there, one that stops does not.
int LevelBeforeTheEnd(const std::vector<int16_t>& samples) {
  size_t last = samples.size();
  while (last > 0 && std::abs(static_cast<int>(samples[last - 1])) <= kSilence) --last;
  int level = 0;
  for (size_t i = last > kFadeSamples ? last - kFadeSamples : 0; i < last; ++i) {
    level = std::max(level, std::abs(static_cast<int>(samples[i])));
  }
  return level;
}

// Each kit rendered once as the build renders it: one run over the kit in
// list order (the noise goes on from sound to sound), so the samples measured
// are the samples shipped.
const std::vector<int16_t>& ShippedSamples(const FactorySound& sound) {
  static std::map<std::string, std::map<std::string, std::vector<int16_t>>> kits;
  auto kit = kits.find(sound.kit);
  if (kit == kits.end()) {
    testing::TempDir dir("boomforge-factory-");
    const fs::path copy = dir.path() / sound.kit;
    fs::copy(sound.path.parent_path(), copy);
    SoundParameters p;
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    EngineState state;
    GenerateKitWavs(copy, p, envelopes, state, {}, true);
    std::map<std::string, std::vector<int16_t>> wavs;
    for (const auto& entry : fs::directory_iterator(copy)) {
      if (entry.path().extension() == ".wav") {
        wavs[entry.path().stem().string()] = WavSamples(testing::ReadFile(entry.path()));
      }
    }
    kit = kits.emplace(sound.kit, std::move(wavs)).first;
  }
  static const std::vector<int16_t> none;
  const auto wav = kit->second.find(sound.name);
  return wav == kit->second.end() ? none : wav->second;
}

bool NameSays(const FactorySound& sound, std::initializer_list<const char*> words) {
  const std::string name = Lower(sound.name);
  return std::any_of(words.begin(), words.end(),
                     [&name](const char* w) { return name.find(w) != std::string::npos; });
}

class FactorySoundTest : public ::testing::TestWithParam<FactorySound> {
 protected:
  void SetUp() override { SetStartupEnvelopes(envelopes_); }

  // A directory of this run's own: test programs of other builds may run the
  // same case at the same time.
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
  ASSERT_TRUE(result.ok) << result.message << " " << result.reason;
  ASSERT_GT(bytes.size(), kWavHeaderBytes);
  EXPECT_GE(Peak(WavSamples(bytes)), kSilentPeak) << "silent";
}

TEST_P(FactorySoundTest, IsUsableAsShipped) {
  const FactorySound& sound = GetParam();
  const std::vector<int16_t>& samples = ShippedSamples(sound);
  ASSERT_GT(samples.size(), kTailSamples) << "no WAV rendered";
  const test::SoundMeasures m = test::Measure(samples);

  EXPECT_GE(m.peak, kSilentPeak) << "silent";
  EXPECT_LT(m.peak, kClipLevel) << "clipped";
  EXPECT_LT(m.truePeak, test::kFullScale) << "over 0 dBFS between the samples";
  EXPECT_LT(std::abs(m.dcPercent), kLargestDcPercent) << "DC offset";
  EXPECT_LE(static_cast<double>(samples.size()) / test::kRate, kLongestSoundSeconds);
  EXPECT_LE(m.endPeak, kSilence) << "does not end at silence";
  EXPECT_LE(LevelBeforeTheEnd(samples), kLoudTail) << "stops with a click";

  if (NameSays(sound, {"kick"})) {
    EXPECT_GE(test::ShareBetween(m, 0, 200), 0.7) << "a kick lives below 200 Hz";
  }
  if (NameSays(sound, {"hat"})) {
    EXPECT_GE(test::ShareBetween(m, 5000, 12000), 0.5) << "a hat lives between 5 and 12 kHz";
    EXPECT_LE(test::ShareBetween(m, 16000, 22050), 0.2) << "a hat is not mostly air";
  }
  if (NameSays(sound, {"cymbal", "crash", "ride"})) {
    EXPECT_GE(test::ShareBetween(m, 2000, 16000), 0.6) << "a cymbal lives between 2 and 16 kHz";
    EXPECT_LE(test::ShareBetween(m, 16000, 22050), 0.25) << "a cymbal is not mostly air";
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
  EXPECT_GE(FactoryKits().size(), 5u) << "the program ships with five kits";
}

std::string KitCaseName(const ::testing::TestParamInfo<fs::path>& param) {
  return TestNameOf(param.param.filename().string());
}

INSTANTIATE_TEST_SUITE_P(factory, FactoryKitTest, ::testing::ValuesIn(FactoryKits()), KitCaseName);

// A distorted variant is as loud as the sound it distorts, so that choosing
// it changes the colour, not the level.
struct Variant {
  const char* kit;
  const char* clean;
  const char* distorted;
};

TEST(FactoryVariantTest, DistortedVariantsAreLevelMatchedToTheirCleanSounds) {
  for (const Variant& v : {Variant{"punch", "kick", "kickdist"}, Variant{"punch", "snare", "snrdist"},
                           Variant{"punch", "snare", "crush"}, Variant{"booms", "booma0", "boomdist"}}) {
    const fs::path kit = FactoryKitsDir() / v.kit;
    const auto clean = ShippedSamples({v.kit, v.clean, kit / (std::string(v.clean) + ".bf")});
    const auto distorted = ShippedSamples({v.kit, v.distorted, kit / (std::string(v.distorted) + ".bf")});
    ASSERT_FALSE(clean.empty()) << v.clean;
    ASSERT_FALSE(distorted.empty()) << v.distorted;
    EXPECT_NEAR(test::Measure(distorted).rmsDb, test::Measure(clean).rmsDb, kLevelMatchDb)
        << v.kit << "/" << v.distorted << " against " << v.clean;
  }
}

}  // namespace
}  // namespace boomforge
