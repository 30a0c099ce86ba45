// SPDX-License-Identifier: MIT
// Golden renders: each sound is rendered by the engine and compared with the
// reference transcription of the formulas (reference_render.h) and with its
// WAV file in golden/. The golden files were written by this test
// (BOOMFORGE_UPDATE_GOLDEN=1) after the engine matched the reference sample
// for sample; both comparisons allow 1 LSB and need 99.99% identical samples.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "synth/render.h"
#include "tests/synth/reference_render.h"
#include "tests/synth/wav_reading.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

// Renders a handful of sounds and holds each against the formulas and against a kept WAV file. A
// case starts from default parameters and the startup envelopes, and its setUp function changes
// what it needs. ReferenceRender computes samples in memory, while RenderSound writes a WAV that
// is read back for both comparisons. The case name is also the stem of the kept file, so the two
// have to change together.
struct GoldenSound {
  const char* name;
  void (*setUp)(SoundParameters&, EnvelopeTable&);
};

void PrintTo(const GoldenSound& c, std::ostream* os) { *os << c.name; }

const fs::path kGoldenDir = fs::path(BOOMFORGE_TEST_DATA) / "synth" / "golden";

// Within 1 LSB everywhere and identical in at least 99.99% of the samples.
void ExpectClose(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected,
                 const char* what) {
  // A size mismatch leaves this function before the loop can index past the shorter vector. ASSERT
  // returns from this helper only, so the calling test carries on.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  size_t identical = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    // Both operands are promoted to int, so even 32767 - (-32768) = 65535 does not overflow.
    ASSERT_LE(std::abs(actual[i] - expected[i]), 1) << what << " sample " << i;
    if (actual[i] == expected[i]) ++identical;
  }
  // For 12000 samples the bound is 11998.8, so one sample may differ and two may not.
  EXPECT_GE(static_cast<double>(identical), 0.9999 * static_cast<double>(actual.size())) << what;
}

class Golden : public ::testing::TestWithParam<GoldenSound> {};

TEST_P(Golden, EngineMatchesTheFormulasAndTheKeptRender) {
  SoundParameters p;
  EnvelopeTable envelopes;
  // This has to come before setUp, which replaces single rows and leaves the others at their
  // startup points.
  SetStartupEnvelopes(envelopes);
  GetParam().setUp(p, envelopes);
  const std::vector<int16_t> reference = test::ReferenceRender(p, envelopes);

  test::TempDir dir;
  const std::string path = dir.File("render.wav");
  // The state must be new for each case: the reference starts its random generator from the
  // default seed, and noise only matches if the engine starts there too.
  EngineState state;
  const RenderResult result = RenderSound(p, envelopes, state, path);
  ASSERT_TRUE(result.ok) << result.reason;
  const std::vector<int16_t> engine = test::ReadSamples(path);
  ExpectClose(engine, reference, "engine against reference");

  const fs::path golden = kGoldenDir / (std::string(GetParam().name) + ".wav");
  // Only the presence of the variable counts, not its value. After the copy, the checks below
  // compare the render with itself.
  if (std::getenv("BOOMFORGE_UPDATE_GOLDEN") != nullptr) {
    fs::copy_file(path, golden, fs::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  // Compares whole files, so a change in size outside the samples is noticed as well.
  EXPECT_EQ(test::ReadBytes(golden).size(), test::ReadBytes(path).size());
  ExpectClose(engine, test::ReadSamples(golden), "engine against golden file");
}

// The lambdas must stay without captures, because setUp is a plain function pointer.
INSTANTIATE_TEST_SUITE_P(
    Sounds, Golden,
    ::testing::Values(
        GoldenSound{"startup", [](SoundParameters&, EnvelopeTable&) {}},
        GoldenSound{"droop_tracking_fm",
                    [](SoundParameters& p, EnvelopeTable& e) {
                      // The switches are, in order, tone, noise, overtones, first band, second
                      // band and distortion; sliLev holds levels for the first five.
                      p.chkOn = {1, 1, 1, 0, 0, 0};
                      p.sliLev = {150, 60, 120, 128, 128};
                      p.txtTF1 = "180";
                      p.txtTF2 = "50";
                      p.sliTDroop = 35;
                      p.txtTPhase = "90";
                      p.sliNSlope = -60;
                      p.comOMethod = 1;
                      p.sliOParam = 70;
                      p.txtOF1 = "270";
                      p.comOW1 = 3;
                      p.chkOTrack1 = 1;
                      p.txtOF2 = "A3";
                      p.comOW2 = 2;
                      p.MasterTune = "2";
                      // Rows are 1 tone, 2 noise, 3 and 4 the overtone pair, 5 and 6 the bands, 7
                      // the filter. The text lists time,level points.
                      ParseEnvelope(e, 1, "0,100 3000,60 12000,0");
                      ParseEnvelope(e, 3, "0,100 4000,50 9000,0");
                      ParseEnvelope(e, 4, "0,80 2000,100 6000,0");
                    }},
        GoldenSound{"bands_ring_overtone_highpass",
                    [](SoundParameters& p, EnvelopeTable& e) {
                      p.chkOn = {0, 0, 1, 1, 1, 0};
                      p.sliLev = {128, 128, 170, 90, 110};
                      p.txtNF = "630";
                      p.sliNdF = 0;
                      p.txtNF2 = "3150";
                      p.sliNdF2 = 100;
                      p.comOMethod = 2;
                      // At 100 the reference's ring mix has weight m / 8 = 1, so the unmodulated
                      // part drops out and only the product of both waves is left.
                      p.sliOParam = 100;
                      p.comOW1 = 4;
                      p.comOW2 = 1;
                      p.txtOF1 = "440";
                      p.txtOF2 = "97";
                      p.chkOFilter = 1;
                      p.chkHPF = 1;
                      ParseEnvelope(e, 7, "0,100 2000,20 6000,60 8000,0");
                      ParseEnvelope(e, 3, "0,100 5000,0");
                      ParseEnvelope(e, 4, "0,100 3000,100 9000,0");
                    }},
        GoldenSound{"master_filter_distortion",
                    [](SoundParameters& p, EnvelopeTable& e) {
                      p.chkOn = {1, 1, 1, 1, 1, 1};
                      p.sliLev = {110, 70, 100, 60, 50};
                      p.sliNSlope = 100;
                      p.comOMethod = 0;
                      p.sliOParam = 30;
                      p.comOW2 = 3;
                      p.MasterFilter = 1;
                      p.MasterLength = "150";
                      p.sliDist = 6;
                      p.comDB = 2;
                      p.comDF = 1;
                      // The row ends at level 30 instead of 0, which exercises the slow ramp that
                      // follows a last point.
                      ParseEnvelope(e, 7, "0,100 1500,10 5000,80 9000,30");
                    }},
        GoldenSound{"stretch_half_notes",
                    [](SoundParameters& p, EnvelopeTable& e) {
                      p.chkOn = {1, 1, 1, 1, 0, 0};
                      p.MasterLength = "50";
                      p.MasterTune = "-3";
                      p.txtTF1 = "C#3";
                      p.txtTF2 = "e2";
                      p.sliNSlope = 40;
                      p.sliOParam = 0;
                      p.txtNF = "1000";
                      p.chkOTrack2 = 1;
                      p.comOW1 = 1;
                      ParseEnvelope(e, 1, "0,100 6000,40 20000,0");
                      // Two points at time 1000 make a jump. At half length the reference gives
                      // gain 1 at sample 500 and 0.5 at sample 501.
                      ParseEnvelope(e, 5, "0,100 1000,100 1000,50 9000,0");
                    }}));

}  // namespace
}  // namespace boomforge
