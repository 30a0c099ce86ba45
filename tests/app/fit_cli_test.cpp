// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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

struct CliRun {
  int status = -1;
  std::string err;
};

class FitCli : public ::testing::Test {
 protected:
  CliRun Run(const std::string& args) {
    const fs::path err = dir_.path() / "stderr.txt";
    const std::string command = std::string("\"") + BOOMFORGE_STAGE_DIR + "/boomforge-fit\" " + args +
                                " >/dev/null 2>\"" + err.string() + "\"";
    const int raw = std::system(command.c_str());
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::ReadFile(err)};
    fs::remove(err);
    return run;
  }

  std::string Path(const std::string& name) const { return "\"" + (dir_.path() / name).string() + "\""; }

  void WriteMono(const std::string& name, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((dir_.path() / name).c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
  }

  // The factory snare, rendered: a target the fit can match.
  void WriteTarget(const std::string& name) {
    SoundParameters p;
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    ASSERT_TRUE(LoadSoundFile(std::string(BOOMFORGE_SOURCE_DIR) + "/data/kits/analog/snare.bf", p, envelopes));
    p.txtTF1 = "260";
    EngineState state;
    ASSERT_TRUE(RenderSound(p, envelopes, state, (dir_.path() / name).string()).ok);
  }

  testing::TempDir dir_;
};

TEST_F(FitCli, WritesASoundFileTheWindowLoadsAndItsRender) {
  WriteTarget("target.wav");
  const CliRun run = Run(Path("target.wav") + " -o " + Path("fit.bf") + " --seconds 0.5 --wav " + Path("fit.wav"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("best distance "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("fit distance "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(", best preset distance "), std::string::npos) << run.err;

  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  ASSERT_TRUE(LoadSoundFile((dir_.path() / "fit.bf").string(), p, envelopes));
  EXPECT_EQ(p.comment.rfind("Fitted to target.wav, distance 0.", 0), 0u) << p.comment;
  EXPECT_NE(testing::ReadFile(dir_.path() / "fit.bf").find("Version=Boomforge v1.0"), std::string::npos);

  // The saved sound renders to the WAV that --wav wrote.
  EngineState state;
  ASSERT_TRUE(RenderSound(p, envelopes, state, (dir_.path() / "again.wav").string()).ok);
  EXPECT_EQ(testing::ReadFile(dir_.path() / "again.wav"), testing::ReadFile(dir_.path() / "fit.wav"));
}

TEST_F(FitCli, TheResultDoesNotDependOnTheNumberOfJobs) {
  WriteTarget("target.wav");
  ASSERT_EQ(Run(Path("target.wav") + " -o " + Path("one.bf") + " --seconds 0.3 --seed 5 --jobs 1").status, 0);
  ASSERT_EQ(Run(Path("target.wav") + " -o " + Path("four.bf") + " --seconds 0.3 --seed 5 --jobs 4").status, 0);
  EXPECT_EQ(testing::ReadFile(dir_.path() / "one.bf"), testing::ReadFile(dir_.path() / "four.bf"));
}

TEST_F(FitCli, TargetsThatCannotBeFittedFailWithAClearMessage) {
  WriteMono("silent.wav", std::vector<float>(44100, 0.0f));
  WriteMono("short.wav", std::vector<float>(100, 0.5f));
  testing::WriteFile(dir_.path() / "text.wav", "not a sound\n");
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"silent.wav", "the sound is silent"},
      {"short.wav", "the sound is too short"},
      {"text.wav", "not an audio file"},
      {"missing.wav", "not an audio file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Run(Path(c.name) + " -o " + Path("out.bf"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_.path() / "out.bf"));
  }
}

TEST_F(FitCli, ALongTargetIsCutAndSaidSo) {
  std::vector<float> samples(static_cast<size_t>(10.5 * 44100));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)));
  WriteMono("long.wav", samples);
  const CliRun run = Run(Path("long.wav") + " -o " + Path("out.bf") + " --seconds 0.05");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("longer than 10.00 s; only its first 10.00 s are fitted"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir_.path() / "out.bf"));
}

TEST_F(FitCli, UsageErrorsExitWithTwo) {
  for (const std::string args : {"", "x.wav", "x.wav -o", "x.wav -o y.bf --seconds 0", "x.wav -o y.bf --jobs 0",
                                 "x.wav -o y.bf --seed -1", "x.wav -o y.bf --bogus", "a.wav b.wav -o y.bf"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args).status, 2);
  }
  EXPECT_EQ(Run("--help").status, 0);
  const CliRun from = Run("x.wav -o y.bf --from " + Path("missing.bf"));
  EXPECT_NE(from.status, 0);
}

}  // namespace
}  // namespace boomforge
