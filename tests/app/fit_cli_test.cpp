// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/render.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

// Runs the boomforge-fit program as a separate process and judges it by its exit status, its
// standard error text and the files it leaves. The fixture gives each test its own temporary
// folder, where a target WAV is written, fitted to a sound file and, where needed, loaded and
// rendered again with the library's own functions. Most runs go through the shell; the signal test
// uses fork and exec instead, because it needs the program's process id to find its candidate
// folders and to signal it.
struct CliRun {
  int status = -1;
  std::string err;
};

class FitCli : public ::testing::Test {
 protected:
  // The arguments are pasted into a shell command as they are, so any path in them must come from
  // Path, whose quotes keep a folder name with spaces in one word.
  CliRun Run(const std::string& args) {
    const fs::path err = dir_.path() / "stderr.txt";
    const std::string command = std::string("\"") + BOOMFORGE_STAGE_DIR + "/boomforge-fit\" " + args +
                                " >/dev/null 2>\"" + err.string() + "\"";
    // std::system gives a wait status, not an exit code. An abnormal end becomes -1, which none of
    // the expected codes 0, 1 and 2 can match.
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
    // The count is in frames. With one channel a frame is one sample, so the vector's size fits;
    // more channels would need a division.
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
  }

  // The factory snare, rendered: a target the fit can match.
  void WriteTarget(const std::string& name) {
    SoundParameters p;
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    ASSERT_TRUE(LoadSoundFile(std::string(BOOMFORGE_SOURCE_DIR) + "/data/kits/analog/snare.bf", p, envelopes));
    // Set after the load, so that the value from the file does not replace it.
    p.txtTF1 = "260";
    EngineState state;
    ASSERT_TRUE(RenderSound(p, envelopes, state, (dir_.path() / name).string()).ok);
  }

  testing::TempDir dir_;
};

TEST_F(FitCli, WritesASoundFileTheWindowLoadsAndItsRender) {
  WriteTarget("target.wav");
  const CliRun run = Run(Path("target.wav") + " -o " + Path("fit.bf") + " --seconds 0.5 --wav " + Path("fit.wav"));
  // An assertion, since everything below reads the files of a successful run.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("best distance "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("fit distance "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(", best preset distance "), std::string::npos) << run.err;

  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  ASSERT_TRUE(LoadSoundFile((dir_.path() / "fit.bf").string(), p, envelopes));
  // rfind with position 0 is a test for a prefix. The prefix ends in "0.", so a distance of 1 or
  // more fails too.
  EXPECT_EQ(p.comment.rfind("Fitted to target.wav, distance 0.", 0), 0u) << p.comment;
  EXPECT_NE(testing::ReadFile(dir_.path() / "fit.bf").find("Version=Boomforge v1.0"), std::string::npos);

  // The saved sound renders to the WAV that --wav wrote.
  EngineState state;
  // A new EngineState, so that no earlier render can influence the bytes compared below.
  ASSERT_TRUE(RenderSound(p, envelopes, state, (dir_.path() / "again.wav").string()).ok);
  EXPECT_EQ(testing::ReadFile(dir_.path() / "again.wav"), testing::ReadFile(dir_.path() / "fit.wav"));
}

TEST_F(FitCli, TheResultDoesNotDependOnTheNumberOfJobs) {
  WriteTarget("target.wav");
  // Both runs share target, seconds and seed and differ only in jobs and output name, so equal
  // bytes also mean that the output name is not stored in the sound file.
  ASSERT_EQ(Run(Path("target.wav") + " -o " + Path("one.bf") + " --seconds 0.3 --seed 5 --jobs 1").status, 0);
  ASSERT_EQ(Run(Path("target.wav") + " -o " + Path("four.bf") + " --seconds 0.3 --seed 5 --jobs 4").status, 0);
  EXPECT_EQ(testing::ReadFile(dir_.path() / "one.bf"), testing::ReadFile(dir_.path() / "four.bf"));
}

TEST_F(FitCli, TargetsThatCannotBeFittedFailWithAClearMessage) {
  WriteMono("silent.wav", std::vector<float>(44100, 0.0f));
  // About 2.3 ms at 44100 Hz. The samples are not zero, so the length is the only ground for
  // refusal.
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
  // 463050 samples, half a second more than the ten seconds that are fitted.
  std::vector<float> samples(static_cast<size_t>(10.5 * 44100));
  // 0.05 radians a sample is about 351 Hz at 44100 Hz, and the peak of 0.3 is neither silent nor
  // clipped.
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
    // No file of these names is made here. A target that cannot be read gives 1, as tested above,
    // so 2 shows that the arguments themselves were refused.
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args).status, 2);
  }
  EXPECT_EQ(Run("--help").status, 0);
  const CliRun from = Run("x.wav -o y.bf --from " + Path("missing.bf"));
  EXPECT_NE(from.status, 0);
}

// The candidate folders of process pid, in /dev/shm and the temporary folder.
std::vector<fs::path> CandidateFolders(pid_t pid) {
  std::vector<fs::path> found;
  // The closing dash keeps process 12 from matching the folders of process 123.
  const std::string prefix = "boomforge-fit-" + std::to_string(pid) + "-";
  for (const fs::path& base : {fs::path("/dev/shm"), fs::temp_directory_path()}) {
    std::error_code ec;
    // With the error code, a base folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
  }
  return found;
}

// Starts a long fit, waits until it renders candidates, and ends it with signal; its folders then.
std::vector<fs::path> KillRunningFit(const std::string& target, const std::string& out, int signal) {
  // The child becomes the program itself with no shell between, so its process id is the one in
  // the folder names and the one that gets the signal.
  const std::string program = std::string(BOOMFORGE_STAGE_DIR) + "/boomforge-fit";
  const pid_t child = ::fork();
  if (child == 0) {
    ::freopen("/dev/null", "w", stderr);
    ::execl(program.c_str(), program.c_str(), target.c_str(), "-o", out.c_str(), "--seconds", "1000", "--jobs", "2",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits at most 400 times 25 ms, ten seconds, for two folders, the number given to --jobs.
  for (int i = 0; i < 400 && CandidateFolders(child).size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Without a folder before the signal, finding none afterwards would prove nothing.
  EXPECT_FALSE(CandidateFolders(child).empty());
  ::kill(child, signal);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The program must end by the signal itself; exiting with a code after tidying up does not
  // count.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
  return CandidateFolders(child);
}

TEST_F(FitCli, AFitEndedBySignalLeavesNoCandidateFolder) {
  WriteTarget("target.wav");
  const std::string target = (dir_.path() / "target.wav").string();
  const std::string out = (dir_.path() / "out.bf").string();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_TRUE(KillRunningFit(target, out, signal).empty());
    EXPECT_FALSE(fs::exists(out));
  }

  // Nothing cleans up after SIGKILL: the next fit removes what is left once it is stale, but not
  // the folder of a process that still runs.
  const std::vector<fs::path> left = KillRunningFit(target, out, SIGKILL);
  ASSERT_FALSE(left.empty());
  // The name carries this test's own process id, which is certainly running, and it lies beside a
  // left folder so that the same search meets both.
  const fs::path alive = left.front().parent_path() / ("boomforge-fit-" + std::to_string(::getpid()) + "-abcdef");
  fs::create_directory(alive);
  testing::WriteFile(alive / "candidate.wav", "x");
  std::vector<fs::path> backdated = left;
  backdated.push_back(alive);
  for (const fs::path& folder : backdated) {
    // Done after candidate.wav is written, because adding a file renews the folder's time. All
    // folders get the same age, so only the running process sets this one apart.
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  }
  EXPECT_EQ(Run(Path("target.wav") + " -o " + Path("out.bf") + " --seconds 0.05").status, 0);
  for (const fs::path& folder : left) EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_TRUE(fs::exists(alive / "candidate.wav"));
  // This folder lies outside dir_, so it has to be removed here.
  fs::remove_all(alive);
}

}  // namespace
}  // namespace boomforge
