// SPDX-License-Identifier: MIT
#include "synth/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "synth/envelope_eval.h"
#include "tests/synth/wav_reading.h"

namespace boomforge {
namespace {

using test::ReadBytes;
using test::ReadSamples;

// Renders complete sounds to WAV files in a temporary directory and checks the bytes, the returned
// result and the engine state left behind. A test changes the fixture's parameters, envelopes or
// hooks, calls Render, and reads the samples back from the path Render stored. The engine state
// lives as long as the test, so a second Render continues the random sequence of the first; a test
// that needs the same noise again passes a new EngineState to RenderSound. Refusals that must
// leave an existing file alone are checked by a separate table of spoiled sounds.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() { SetStartupEnvelopes(envelopes_); }

  // Stores the path first, so Samples() reads the file of the latest call. Renders under the
  // default name overwrite one another, so a test that compares two of them copies the samples out
  // before it renders again.
  RenderResult Render(const std::string& name = "out.wav") {
    path_ = dir_.File(name);
    return RenderSound(p_, envelopes_, state_, path_, hooks_);
  }
  std::vector<int16_t> Samples() const { return ReadSamples(path_); }

  test::TempDir dir_;
  SoundParameters p_;
  EnvelopeTable envelopes_;
  // Shared by the renders of one test: the generator runs on through them, while WavUpToDate and
  // StretchFactor show what the last one left.
  EngineState state_;
  RenderHooks hooks_;
  std::string path_;
};

TEST_F(RenderTest, EverySectionOffWritesTwoSilentBlocksAndSucceeds) {
  // The flags stand for tone, noise, overtones, the two noise bands and distortion, in that order.
  // With none on, no envelope adds length and only the fixed 2 * 1200 samples remain.
  p_.chkOn = {0, 0, 0, 0, 0, 0};
  const RenderResult r = Render();
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.prepared);
  EXPECT_TRUE(state_.WavUpToDate);
  const std::vector<int16_t> samples = Samples();
  ASSERT_EQ(samples.size(), 2400u);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(RenderTest, HeaderDescribesExactlyTheSamplesWritten) {
  p_.chkOn = {0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(Render().ok);
  const std::vector<uint8_t> b = ReadBytes(path_);
  // 44 header bytes and 2400 samples of 2 bytes make 4844. The RIFF size leaves out its own first
  // 8 bytes, hence 4836, and the data size counts the samples alone, 4800.
  ASSERT_EQ(b.size(), 4844u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(test::Le32(b, 4), 4836u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 16, b.begin() + 20), (std::vector<uint8_t>{16, 0, 0, 0}));
  EXPECT_EQ(test::Le16(b, 20), 1);
  EXPECT_EQ(test::Le16(b, 22), 1);
  EXPECT_EQ(test::Le32(b, 24), 44100u);
  // One channel of 2-byte samples at 44100 per second needs 44100 * 2 = 88200 bytes a second.
  EXPECT_EQ(test::Le32(b, 28), 88200u);
  EXPECT_EQ(test::Le16(b, 32), 2);
  EXPECT_EQ(test::Le16(b, 34), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(test::Le32(b, 40), 4800u);
}

TEST_F(RenderTest, ExistingLongerFileIsTruncated) {
  {
    std::ofstream out(dir_.File("out.wav"), std::ios::binary);
    // At 100000 bytes the old file is far longer than the 4844 to come, so a tail left in place
    // would show in the size.
    out << std::string(100000, 'x');
  }
  p_.chkOn = {0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(Render().ok);
  EXPECT_EQ(std::filesystem::file_size(path_), 4844u);
}

TEST_F(RenderTest, StartupSoundHasTheLengthOfItsLongestEnvelopeAndEndsIn100Percent) {
  std::vector<std::string> progress;
  int pumps = 0;
  hooks_.progress = [&](const std::string& text) { progress.push_back(text); };
  hooks_.pumpEvents = [&] { ++pumps; };
  ASSERT_TRUE(Render().ok);
  // tone envelope ends at 8750: 2400 + 1200 * 7
  EXPECT_EQ(Samples().size(), 10800u);
  // 10800 samples are 9 blocks, and both hooks run once a block: the first reports 1/9 as 11%, the
  // fourth 4/9 as 44%.
  ASSERT_EQ(progress.size(), 9u);
  EXPECT_EQ(progress.front(), "11%");
  EXPECT_EQ(progress[3], "44%");
  EXPECT_EQ(progress.back(), "100%");
  EXPECT_EQ(pumps, 9);
}

// A section is switched off only between blocks. An end time of 1200 is reached by block 0, so
// block 1 is silent; 1201 needs block 1 as well, and block 2 is the first silent one. Both
// envelopes end at level 100, so it is the switch-off that brings the silence, not a fade.
TEST_F(RenderTest, SectionStopsAtTheEndOfTheBlockThatReachesItsEndTime) {
  for (const auto& [endTime, lastNonZeroBlock] :
       std::vector<std::pair<const char*, int>>{{"0,100 1200,100", 0}, {"0,100 1201,100", 1}}) {
    p_.chkOn = {0, 1, 0, 0, 0, 0};
    ParseEnvelope(envelopes_, 2, endTime);
    ASSERT_TRUE(Render().ok);
    const std::vector<int16_t> s = Samples();
    const auto nonZero = [&](int block) {
      return std::any_of(s.begin() + block * 1200, s.begin() + (block + 1) * 1200,
                         [](int16_t v) { return v != 0; });
    };
    EXPECT_TRUE(nonZero(lastNonZeroBlock)) << endTime;
    EXPECT_FALSE(nonZero(lastNonZeroBlock + 1)) << endTime;
  }
}

// The percentage is held to 10..1000 and the box text is replaced only when the value had to
// change: "2000" becomes "1000.00" with factor 10, while " 150 " keeps its spaces and gives 1.5. A
// text with no number counts as too small and becomes "10.00".
TEST_F(RenderTest, StretchOutsideItsRangeIsRewritten) {
  p_.chkOn = {0, 0, 0, 0, 0, 0};
  for (const auto& [text, rewritten, factor] : std::vector<std::tuple<const char*, const char*, double>>{
           {"5", "10.00", 0.1}, {"2000", "1000.00", 10}, {"abc", "10.00", 0.1},
           {" 150 ", " 150 ", 1.5}, {"100.0", "100.0", 1}}) {
    p_.MasterLength = text;
    EXPECT_TRUE(Render().ok) << text;
    EXPECT_EQ(p_.MasterLength, rewritten);
    EXPECT_DOUBLE_EQ(state_.StretchFactor, factor);
  }
}

// Octaves are numbered so that A3 is 440 Hz, and a suffix adds cents: a3+50 is 440 * 2^(50/1200) =
// 452.89. Letters may be small or capital.
TEST_F(RenderTest, NoteNamesAreRewrittenInEveryBoxEvenOfSwitchedOffSections) {
  p_.txtTF1 = "A3";
  p_.txtNF2 = "C3";
  p_.txtOF1 = "a3+50";
  ASSERT_TRUE(Render().ok);
  EXPECT_EQ(p_.txtTF1, "440.00");
  EXPECT_EQ(p_.txtNF2, "261.63");
  EXPECT_EQ(p_.txtOF1, "452.89");
}

struct FailureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must capture nothing; they reach the
  // sound only through their arguments.
  void (*change)(SoundParameters&, EnvelopeTable&);
  const char* reasonPart;
};

// GoogleTest finds this by its name and argument types and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PreparationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PreparationFailure, WritesNothingAndLeavesTheFileAlone) {
  test::TempDir dir;
  const std::string path = dir.File("kick.wav");
  {
    std::ofstream out(path, std::ios::binary);
    out << "old contents";
  }
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  GetParam().change(p, envelopes);
  EngineState state;
  // Set to false beforehand, so the later check shows that a refused render does not set it.
  state.WavUpToDate = false;
  int progress = 0;
  RenderHooks hooks;
  hooks.progress = [&](const std::string&) { ++progress; };
  const RenderResult r = RenderSound(p, envelopes, state, path, hooks);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.prepared);
  EXPECT_EQ(r.message, "Can't open working file!");
  EXPECT_NE(r.reason.find(GetParam().reasonPart), std::string::npos) << r.reason;
  EXPECT_FALSE(state.WavUpToDate);
  EXPECT_EQ(progress, 0);
  // "old contents" is 12 bytes long; opening the file for writing before the sound is accepted
  // would change that size.
  EXPECT_EQ(ReadBytes(path).size(), 12u);
}

// Each case spoils the startup sound so that preparation refuses it, and names a piece of text the
// reason must contain. "12x" is refused because something follows the number, unlike a text
// without a number, which is rewritten to the lowest stretch.
INSTANTIATE_TEST_SUITE_P(
    Causes, PreparationFailure,
    ::testing::Values(
        FailureCase{"NoteWithoutOctave", [](SoundParameters& p, EnvelopeTable&) { p.txtTF1 = "C"; },
                    "Tone F1 \"C\""},
        FailureCase{"NoteInSwitchedOffBand",
                    [](SoundParameters& p, EnvelopeTable&) { p.txtNF2 = "bass"; }, "NoiseBand2 F"},
        FailureCase{"TuningNotANumber",
                    [](SoundParameters& p, EnvelopeTable&) { p.MasterTune = "up"; },
                    "Tuning \"up\" is not a number"},
        FailureCase{"TuningBeyondAnyFrequency",
                    [](SoundParameters& p, EnvelopeTable&) { p.MasterTune = "1e5"; },
                    "Tuning \"1e5\" is out of range"},
        FailureCase{"StretchStartingWithANumber",
                    [](SoundParameters& p, EnvelopeTable&) { p.MasterLength = "12x"; }, "Stretch"},
        FailureCase{"DroopWithToneEnvelopeEndingAtZero",
                    [](SoundParameters& p, EnvelopeTable& e) {
                      p.sliTDroop = 30;
                      ParseEnvelope(e, 1, "0,100");
                    },
                    "droop"},
        FailureCase{"NegativeBandFrequency",
                    [](SoundParameters& p, EnvelopeTable&) { p.txtNF = "-100"; }, "NoiseBand F"}));

// An output path that can't be opened reports the same message as a refused sound, and the missing
// directory is not created. The second render uses the same state, so the failure must leave it
// usable.
TEST_F(RenderTest, PathInMissingDirectoryFailsAndTheNextRenderWorks) {
  const RenderResult bad =
      RenderSound(p_, envelopes_, state_, (dir_.path() / "missing" / "x.wav").string(), hooks_);
  EXPECT_FALSE(bad.prepared);
  EXPECT_EQ(bad.message, "Can't open working file!");
  EXPECT_NE(bad.reason.find("missing"), std::string::npos);
  EXPECT_FALSE(state_.WavUpToDate);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing"));
  EXPECT_TRUE(Render().ok);
  EXPECT_TRUE(state_.WavUpToDate);
}

// Without a droop, an envelope ending at 0 is not refused: the file is written in full, yet the
// result is a failure. So prepared is true while ok is false, and callers must tell the two apart.
TEST_F(RenderTest, StraightSweepWithToneEnvelopeEndingAtZeroCompletesTheFileButFails) {
  p_.chkOn = {1, 0, 0, 0, 0, 0};
  p_.sliLev[kSectionTone] = 100;
  p_.txtTPhase = "90";
  ParseEnvelope(envelopes_, 1, "0,50");
  const RenderResult r = Render();
  EXPECT_TRUE(r.prepared);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(state_.WavUpToDate);
  EXPECT_FALSE(r.reason.empty());
  const std::vector<int16_t> s = Samples();
  ASSERT_EQ(s.size(), 2400u);
  // the tone holds its start phase: envelope 0.5 on its final ramp, sin(90 degrees)
  EXPECT_EQ(s[0], 5000);
  EXPECT_EQ(s[1200], 0);
}

TEST_F(RenderTest, BandWithoutAHoldLengthCompletesTheFileButFails) {
  p_.chkOn = {0, 0, 0, 0, 1, 0};
  p_.txtNF2 = "20500";  // the width formulas give a hold below 1: no offsets are drawn
  const RenderResult r = Render();
  EXPECT_TRUE(r.prepared);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(state_.WavUpToDate);
  EXPECT_EQ(r.reason, "NoiseBand2 F \"20500\" gives no hold length");
  EXPECT_EQ(Samples().size(), 4800u);  // the band's envelope ends at 2500
  // The state's generator still gives the first number of a default std::mt19937, so the whole
  // render drew nothing.
  EXPECT_EQ(state_.random(), std::mt19937()());

  p_.chkOn = {1, 0, 0, 0, 0, 0};  // the band switched off renders without failure
  EXPECT_TRUE(Render().ok);
}

// A section's gain is its level squared. With distortion on, the clip level is the largest gain
// among the sections that are on: 150 * 150 = 22500, where the 181s don't count because their
// sections are off. With distortion off, the fixed limit of 32700 holds, which 181 * 181 = 32761
// can exceed.
TEST_F(RenderTest, ClipLevelIsTheLoudestActiveSectionWithDistortionOn) {
  p_.chkOn = {1, 1, 0, 0, 0, 1};
  p_.sliLev = {100, 150, 181, 181, 181};
  EXPECT_EQ(LoudestSectionGain(p_), 22500);
  p_.sliDist = 60;
  ASSERT_TRUE(Render().ok);
  const std::vector<int16_t> s = Samples();
  EXPECT_EQ(*std::max_element(s.begin(), s.end()), 22500);
  EXPECT_EQ(*std::min_element(s.begin(), s.end()), -22500);

  p_.chkOn = {1, 1, 0, 0, 0, 0};
  p_.sliLev = {181, 181, 1, 1, 1};
  ASSERT_TRUE(Render().ok);
  const std::vector<int16_t> loud = Samples();
  EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32700);

  p_.chkOn = {0, 0, 0, 0, 0, 1};
  EXPECT_EQ(LoudestSectionGain(p_), 0);
}

TEST_F(RenderTest, MasterFilterAtFullLevelPassesOrSilencesTheMix) {
  p_.chkOn = {1, 1, 1, 1, 1, 0};
  ParseEnvelope(envelopes_, 7, "0,100 100000,100");
  p_.MasterFilter = 0;
  ASSERT_TRUE(Render().ok);
  // A new state starts the generator where the first render found it; without it the noise would
  // differ and the two files could not be compared. The high-pass render needs no such care, since
  // it must be silent whatever the noise.
  EngineState fresh;
  const std::vector<int16_t> unfiltered = Samples();
  p_.MasterFilter = 1;
  ASSERT_TRUE(RenderSound(p_, envelopes_, fresh, path_).ok);
  EXPECT_EQ(Samples(), unfiltered);
  p_.chkHPF = 1;
  ASSERT_TRUE(Render().ok);
  const std::vector<int16_t> s = Samples();
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
}

// The filter steps envelope 7 a block ahead; it must stop at the render's
// last sample, so that the state left is that of one step per sample.
TEST_F(RenderTest, FilterEnvelopeIsLeftAsOneStepPerSampleOfTheRenderLeavesIt) {
  ParseEnvelope(envelopes_, 7, "0,100 1000,20 5000,90 70000,40");
  for (const int master : {1, 0}) {
    // The master filter and the overtone filter share envelope 7, so the loop switches on one at a
    // time and expects the same envelope state from both. The second pass reuses state_, so a
    // render must also start that envelope afresh.
    p_.MasterFilter = master;
    p_.chkOFilter = 1 - master;
    p_.chkOn = {1, 1, 1, 0, 0, 0};
    const RenderResult r = Render();
    ASSERT_TRUE(r.ok) << r.reason;
    EnvelopeState stepped;
    const EnvelopeSource source = MakeEnvelopeSource(envelopes_.Row(7), state_.StretchFactor);
    for (int64_t k = 0; k < r.samples; ++k) StepEnvelope(stepped, source, static_cast<double>(k));
    const EnvelopeState& left = state_.envelopes[kEnvFilter];
    EXPECT_EQ(left.Gain, stepped.Gain);
    EXPECT_EQ(left.Increment, stepped.Increment);
    EXPECT_EQ(left.NextTime, stepped.NextTime);
    EXPECT_EQ(left.PointIndex, stepped.PointIndex);
  }
}

// Nothing reseeds the generator between renders, so the same sound gives other noise the second
// time. A new EngineState starts from the same seed and repeats the first file exactly.
TEST_F(RenderTest, RandomGeneratorRunsOnFromRenderToRender) {
  p_.chkOn = {0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(Render().ok);
  const std::vector<int16_t> first = Samples();
  ASSERT_TRUE(Render().ok);
  EXPECT_NE(Samples(), first);
  EngineState fresh;
  ASSERT_TRUE(RenderSound(p_, envelopes_, fresh, path_).ok);
  EXPECT_EQ(Samples(), first);
}

TEST_F(RenderTest, EditsMadeWhileTheRenderRunsDoNotReachTheWav) {
  p_.chkOn = {1, 1, 1, 1, 1, 0};
  p_.MasterFilter = 1;
  for (int i = 1; i <= kEnvelopeCount; ++i) ParseEnvelope(envelopes_, i, "0,100 3000,40 9000,0");
  const SoundParameters sound = p_;
  const EnvelopeTable table = envelopes_;
  // The hook changes the very objects that were passed to RenderSound, after each block. The file
  // can match the untouched copies only if the render works from values it took before the first
  // block.
  hooks_.pumpEvents = [&] {
    // what a user could do in the window between two blocks
    for (int i = 1; i <= kEnvelopeCount; ++i) ParseEnvelope(envelopes_, i, "0,10 100,100 200,0");
    ResetEnvelope(envelopes_, 1);
    p_.sliLev = {1, 1, 1, 1, 1};
    p_.MasterFilter = 0;
  };
  ASSERT_TRUE(Render("edited.wav").ok);
  const std::vector<int16_t> edited = Samples();

  // RenderSound may rewrite the texts of the sound it is given, so it needs a copy that can be
  // changed.
  SoundParameters p = sound;
  EngineState fresh;
  const std::string plain = dir_.File("plain.wav");
  ASSERT_TRUE(RenderSound(p, table, fresh, plain).ok);
  EXPECT_EQ(edited, ReadSamples(plain));
}

// The section itself runs on to the end of its block at 1200, so the silence from 1000 comes from
// the envelopes, whose last point is 0.
TEST_F(RenderTest, OvertonesWithEnvelopesEndingAt1000AreSilentFromThere) {
  p_.chkOn = {0, 0, 1, 0, 0, 0};
  ParseEnvelope(envelopes_, 3, "0,100 1000,0");
  ParseEnvelope(envelopes_, 4, "0,100 1000,0");
  ASSERT_TRUE(Render().ok);
  const std::vector<int16_t> s = Samples();
  EXPECT_TRUE(std::any_of(s.begin(), s.begin() + 1000, [](int16_t v) { return v != 0; }));
  EXPECT_TRUE(std::all_of(s.begin() + 1000, s.end(), [](int16_t v) { return v == 0; }));
}

}  // namespace
}  // namespace boomforge
