// SPDX-License-Identifier: MIT
// Prepared renders run in any order give the bytes of renders one after another.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/render.h"
#include "tests/file_faults.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every factory sound, then sounds whose bands draw at unusual holds, noise
// that ends at and past a block's end, and a refused sound, in one chain.
std::vector<std::string> ChainOfSounds() {
  std::vector<std::string> texts;
  const fs::path kits = fs::path(BOOMFORGE_SOURCE_DIR) / "data" / "kits";
  std::vector<fs::path> files;
  for (const auto& kit : fs::directory_iterator(kits)) {
    if (!kit.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(kit.path())) {
      if (file.path().extension() == ".bf") files.push_back(file.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) texts.push_back(ReadAll(file));
  const std::string head = "[General]\nVersion=Boomforge v1.0\n";
  for (const char* extra : {
           "[Noise]\nOn=1\nEnvelope=0,100 1200,0\n",
           "[Noise]\nOn=1\nEnvelope=0,100 1201,0\n",
           "[Noise]\nOn=1\nEnvelope=0,100\n[NoiseBand]\nOn=1\nF=40\ndF=99\nEnvelope=0,100 5000,0\n",
           "[NoiseBand]\nOn=1\nF=9000\ndF=0\nEnvelope=0,100 9999,0\n[NoiseBand2]\nOn=1\nF=31\ndF=50\n"
           "Envelope=0,100 30000,0\n",
           "Tuning=abc\n[Noise]\nOn=1\nEnvelope=0,100 5000,0\n",
           "Stretch=37\n[Noise]\nOn=1\nEnvelope=0,100 20000,50 40000,0\n",
       }) {
    texts.push_back(head + extra);
  }
  return texts;
}

class RenderJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "boomforge-job-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    sounds_ = ChainOfSounds();
    ASSERT_GT(sounds_.size(), 10u);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Loads sound i over the sound before it, as a kit run does.
  void Load(size_t i, SoundParameters& p, EnvelopeTable& e) {
    const fs::path file = dir_ / ("sound" + std::to_string(i) + ".bf");
    std::ofstream(file, std::ios::binary) << sounds_[i];
    ASSERT_EQ(ReadSoundFile(file.string(), p, e), SoundFileStatus::Loaded) << i;
  }
  std::string Wav(const std::string& run, size_t i) const {
    return (dir_ / (run + std::to_string(i) + ".wav")).string();
  }
  // The chain rendered one after another to the WAVs Wav("inturn", i), leaving p and state
  // as the last render does.
  std::vector<RenderResult> RenderInTurn(SoundParameters& p, EngineState& state) {
    EnvelopeTable e;
    SetStartupEnvelopes(e);
    std::vector<RenderResult> results;
    for (size_t i = 0; i < sounds_.size(); ++i) {
      Load(i, p, e);
      results.push_back(RenderSound(p, e, state, Wav("inturn", i)));
    }
    return results;
  }
  // The chain loaded and prepared in turn, leaving p and state as the last preparation does.
  std::vector<RenderJob> PrepareInTurn(SoundParameters& p, EngineState& state) {
    EnvelopeTable e;
    SetStartupEnvelopes(e);
    std::vector<RenderJob> jobs;
    for (size_t i = 0; i < sounds_.size(); ++i) {
      Load(i, p, e);
      jobs.push_back(PrepareRender(p, e, state));
    }
    return jobs;
  }

  fs::path dir_;
  std::vector<std::string> sounds_;
};

// Backwards, and all through one scratch: what a render leaves in it never reaches the next.
TEST_F(RenderJobTest, PreparedRendersRunBackwardsGiveTheBytesOfRendersInTurn) {
  SoundParameters inTurnSound;
  EngineState inTurn;
  const std::vector<RenderResult> written = RenderInTurn(inTurnSound, inTurn);
  EXPECT_FALSE(written.back().ok && written[written.size() - 2].ok)
      << "the chain holds a refused sound";

  SoundParameters p;
  EngineState state;
  std::vector<RenderJob> jobs = PrepareInTurn(p, state);
  RenderScratch scratch;
  for (size_t i = jobs.size(); i-- > 0;) {
    EXPECT_EQ(RunRender(jobs[i], Wav("jobs", i), {}, scratch).ok, written[i].ok) << i;
    EXPECT_FALSE(RunRender(jobs[i], Wav("again", i)).ok) << "a job runs once";
  }
  for (size_t i = 0; i < sounds_.size(); ++i) {
    ASSERT_EQ(fs::exists(Wav("inturn", i)), fs::exists(Wav("jobs", i))) << i;
    if (fs::exists(Wav("inturn", i))) {
      EXPECT_EQ(ReadAll(Wav("inturn", i)), ReadAll(Wav("jobs", i))) << i;
    }
  }
  // The rewritten texts and the state handed on are those of the renders in turn.
  EXPECT_EQ(p.MasterLength, inTurnSound.MasterLength);
  EXPECT_EQ(p.txtTF1, inTurnSound.txtTF1);
  EXPECT_EQ(state.StretchFactor, inTurn.StretchFactor);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(state.random(), inTurn.random()) << i;
}

// The samples of the WAVs, the same results, through one scratch and one sample buffer.
TEST_F(RenderJobTest, RendersInMemoryHoldTheSamplesOfTheWavsOfRendersInTurn) {
  SoundParameters inTurnSound;
  EngineState inTurn;
  const std::vector<RenderResult> written = RenderInTurn(inTurnSound, inTurn);

  SoundParameters p;
  EngineState state;
  std::vector<RenderJob> jobs = PrepareInTurn(p, state);
  RenderScratch scratch;
  std::vector<int16_t> samples = {1, 2, 3};
  for (size_t i = jobs.size(); i-- > 0;) {
    const RenderResult result = RunRenderInMemory(jobs[i], samples, scratch);
    EXPECT_EQ(result.ok, written[i].ok) << i;
    EXPECT_EQ(result.prepared, written[i].prepared) << i;
    EXPECT_EQ(result.samples, written[i].samples) << i;
    EXPECT_EQ(result.peak, written[i].peak) << i;
    ASSERT_EQ(samples.size(), static_cast<size_t>(result.samples)) << i;
    std::string bytes;
    for (const int16_t s : samples) {
      bytes.push_back(static_cast<char>(s & 0xff));
      bytes.push_back(static_cast<char>((s >> 8) & 0xff));
    }
    const std::string wav = fs::exists(Wav("inturn", i)) ? ReadAll(Wav("inturn", i)) : "";
    EXPECT_EQ(bytes, wav.substr(std::min<size_t>(44, wav.size()))) << i;
    EXPECT_FALSE(RunRenderInMemory(jobs[i], samples, scratch).ok) << "a job runs once";
    EXPECT_TRUE(samples.empty());
  }
}

TEST_F(RenderJobTest, ARenderCutShortByAFullDiskMovesTheGeneratorOnAsAWholeRender) {
  const size_t noisy = sounds_.size() - 1;  // 0.4 s of noise
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  Load(noisy, p, e);
  EngineState whole;
  SoundParameters copy = p;
  const uint64_t draws = PrepareRender(copy, e, whole).draws();
  EXPECT_GT(draws, 10000u);

  EngineState cut;
  RenderScratch scratch;
  {
    const testing::FileSizeLimit limit(20000);
    EXPECT_FALSE(RenderSound(p, e, cut, Wav("cut", 0), {}, scratch).ok);
  }
  EXPECT_FALSE(fs::exists(Wav("cut", 0)));
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(cut.random(), whole.random()) << i;

  // The bytes the cut render left unwritten in its scratch go nowhere.
  EngineState fresh;
  EngineState again;
  ASSERT_TRUE(RenderSound(p, e, fresh, Wav("fresh", 0)).ok);
  ASSERT_TRUE(RenderSound(p, e, again, Wav("again", 0), {}, scratch).ok);
  EXPECT_EQ(ReadAll(Wav("again", 0)), ReadAll(Wav("fresh", 0)));
}

}  // namespace
}  // namespace boomforge
