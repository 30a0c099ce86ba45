// SPDX-License-Identifier: MIT
// The engine, with its block kernels and loops shaped for speed, gives the
// same samples bit for bit as the plain transcription of the formulas
// (reference_render.h): on every factory sound and over the whole Droop range.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/sound_file.h"
#include "synth/render.h"
#include "tests/synth/reference_render.h"
#include "tests/synth/wav_reading.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

// Renders with a fresh generator, as the transcription does, and compares.
void ExpectSameAsTheTranscription(const SoundParameters& sound, const EnvelopeTable& envelopes,
                                  const std::string& what) {
  const std::vector<int16_t> reference = test::ReferenceRender(sound, envelopes);
  test::TempDir dir;
  const std::string path = dir.File("render.wav");
  SoundParameters p = sound;
  EngineState state;
  const RenderResult result = RenderSound(p, envelopes, state, path);
  ASSERT_TRUE(result.ok) << what << ": " << result.reason;
  const std::vector<int16_t> engine = test::ReadSamples(path);
  ASSERT_EQ(engine.size(), reference.size()) << what;
  const auto differ = std::mismatch(engine.begin(), engine.end(), reference.begin());
  EXPECT_TRUE(differ.first == engine.end())
      << what << ": sample " << (differ.first - engine.begin()) << " is " << *differ.first
      << ", the transcription gives " << *differ.second;
}

TEST(PlainTranscription, EveryFactorySoundIsBitIdentical) {
  const fs::path kits = fs::path(BOOMFORGE_SOURCE_DIR) / "data" / "kits";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kits)) {
    if (entry.path().extension() == ".bf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 40u);
  for (const fs::path& file : files) {
    SoundParameters p;
    EnvelopeTable envelopes;
    ASSERT_TRUE(LoadSoundFile(file.string(), p, envelopes)) << file;
    ExpectSameAsTheTranscription(p, envelopes, file.parent_path().filename().string() + "/" +
                                                   file.filename().string());
  }
}

TEST(PlainTranscription, EveryDroopWithShortAndLongToneEnvelopesIsBitIdentical) {
  // A falling tone that an FM pair tracks, so the sweep reaches the overtones too.
  for (const char* toneEnvelope : {"0,100 300,0", "0,100 3000,60 10000,0", "0,100 20000,50 60000,0"}) {
    for (int droop = 0; droop <= 100; ++droop) {
      SoundParameters p;
      EnvelopeTable envelopes;
      SetStartupEnvelopes(envelopes);
      p.chkOn = {1, 0, 1, 0, 0, 0};
      p.txtTF1 = "1200";
      p.txtTF2 = "45";
      p.sliTDroop = droop;
      p.comOMethod = 1;
      p.chkOTrack1 = 1;
      p.chkOTrack2 = 1;
      p.txtOF1 = "1800";
      p.txtOF2 = "300";
      ParseEnvelope(envelopes, 1, toneEnvelope);
      ParseEnvelope(envelopes, 3, toneEnvelope);
      ParseEnvelope(envelopes, 4, toneEnvelope);
      ExpectSameAsTheTranscription(p, envelopes, std::string(toneEnvelope) + " droop " + std::to_string(droop));
    }
  }
}

// Tone and bands skip their waves in blocks where the gain is exactly zero
// throughout; stretches of zero that start and end inside blocks, and zero
// gains over a block of -0 floats from the noise at zero gain, where the
// waves must be computed after all.
TEST(PlainTranscription, ZeroGainStretchesInAndAcrossBlocksAreBitIdentical) {
  const char* zeroStretches = "0,0 1500,0 1500.5,100 3000,0 6100,0 6101,80 9000,30 12000,0";
  for (const char* noise : {"", "0,0 8000,0 8001,60 9000,0", "0,40 5000,0 12000,0"}) {
    for (const double stretch : {100.0, 37.0}) {
      SoundParameters p;
      EnvelopeTable envelopes;
      SetStartupEnvelopes(envelopes);
      p.chkOn = {1, *noise != 0, 0, 1, 1, 0};
      p.MasterLength = std::to_string(stretch);
      p.txtNF2 = "5000";
      for (int e : {1, 5, 6}) ParseEnvelope(envelopes, e, zeroStretches);
      if (*noise != 0) ParseEnvelope(envelopes, 2, noise);
      ExpectSameAsTheTranscription(p, envelopes, std::string("noise \"") + noise + "\" stretch " +
                                                     std::to_string(stretch));
    }
  }
}

}  // namespace
}  // namespace boomforge
