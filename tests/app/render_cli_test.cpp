// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

// Runs the staged boomforge-render through the shell and checks its exit status, its two output
// streams and the WAVs it leaves. WriteSound puts sound files into a temporary directory, Quote
// makes their paths into shell arguments, and Start runs the program to its end and returns what
// it printed. The tests lean on two properties of a run: the random generator goes on from file to
// file within it, and starts afresh with the next run. That is why they can compare WAVs byte for
// byte across runs.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

class RenderCli : public ::testing::Test {
 protected:
  RenderCli() : dir_(temp_.path()) {}

  // Both streams go to files in dir_, which are read and removed before the return, so a test that
  // looks through the directory meets only sounds and WAVs. args is pasted into a shell command as
  // it stands: paths have to go through Quote.
  CliRun Start(const std::string& args) {
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = std::string("\"") + BOOMFORGE_STAGE_DIR + "/boomforge-render\" " +
                                args + " >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
    CliRun run;
    const int raw = std::system(command.c_str());
    // std::system gives a wait status, not an exit code; on Linux an exit with 2 arrives as 512.
    // An end without an exit code becomes -1, which no test expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  // A sound file of the start-up sound with one change.
  fs::path WriteSound(const std::string& name, void (*change)(SoundParameters&) = nullptr) {
    SoundParameters p;
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    // A plain function pointer is enough for change, as the lambdas passed in capture nothing.
    if (change) change(p);
    const fs::path path = dir_ / name;
    EXPECT_TRUE(SaveSoundFile(path.string(), p, envelopes));
    return path;
  }

  static std::string Quote(const fs::path& path) { return "\"" + path.string() + "\""; }

  // Declared before dir_, whose initialiser reads its path: members are built in the order of
  // their declaration.
  testing::TempDir temp_{"boomforge-cli-"};
  fs::path dir_;
};

// Usage errors exit with 2, which keeps them apart from the 1 of a run in which a file failed.
TEST_F(RenderCli, VersionHelpAndUsageErrors) {
  const CliRun version = Start("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("1.2.0"), std::string::npos);
  EXPECT_NE(version.out.find("MIT licence"), std::string::npos);
  const CliRun help = Start("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
  EXPECT_NE(help.out.find("runs on across the files of the run"), std::string::npos);
  EXPECT_NE(help.out.find("starts afresh"), std::string::npos);
  // One line that names the problem, one that points to the help.
  for (const char* args : {"", "--bogus a.bf", "-o", "-o x.wav a.bf b.bf", "--force a.bf",
                           "--kit dir a.bf", "--kit dir --outdir o", "-o x.wav --outdir o a.bf",
                           "--jobs 0 a.bf", "-j x a.bf", "--jobs 99999 a.bf", "-q -v a.bf"}) {
    const CliRun r = Start(args);
    EXPECT_EQ(r.status, 2) << args;
    // rfind with position 0 can match only at the start, so this checks the prefix without
    // searching the whole text.
    EXPECT_EQ(r.err.rfind("boomforge-render: ", 0), 0u) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << args << ": " << r.err;
    EXPECT_NE(r.err.find("Try 'boomforge-render --help'"), std::string::npos) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}

TEST_F(RenderCli, RendersEachFileBesideItKeepingTheStem) {
  const fs::path kick = WriteSound("Kick1.bf");
  const fs::path snare = WriteSound("SNARE.BF");
  const CliRun r = Start(Quote(kick) + " " + Quote(snare));
  EXPECT_EQ(r.status, 0) << r.err;
  // 10800 samples of 2 bytes after the 44-byte header make 21644 bytes. At 44100 Hz they last
  // 0.2449 s, the 0.245 s that the verbose lines of other tests show.
  EXPECT_EQ(fs::file_size(dir_ / "Kick1.wav"), 44u + 2u * 10800u);
  EXPECT_TRUE(fs::exists(dir_ / "SNARE.wav"));
}

// Both files hold the same sound, so only the generator's state can make their WAVs differ.
// Rendered alone, b starts from the state that a started from before, and must give a's bytes.
TEST_F(RenderCli, RandomGeneratorRunsOnFromFileToFile) {
  const fs::path a = WriteSound("a.bf");
  const fs::path b = WriteSound("b.bf");
  ASSERT_EQ(Start(Quote(a) + " " + Quote(b)).status, 0);
  EXPECT_NE(ReadFile(dir_ / "a.wav"), ReadFile(dir_ / "b.wav"));
  const std::string first = ReadFile(dir_ / "a.wav");
  ASSERT_EQ(Start(Quote(b)).status, 0);
  EXPECT_EQ(ReadFile(dir_ / "b.wav"), first);
}

TEST_F(RenderCli, OutputOptionChoosesThePath) {
  const fs::path kick = WriteSound("kick.bf");
  const CliRun r = Start("-o " + Quote(dir_ / "other.wav") + " " + Quote(kick));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "other.wav"));
  EXPECT_FALSE(fs::exists(dir_ / "kick.wav"));
}

// One failing file makes the exit status 1 but does not stop the files after it. The text "C" in
// txtTF1 is refused before the first sample, so bad.bf leaves no WAV at all, and the message names
// both the general failure and the text at fault.
TEST_F(RenderCli, RefusedAndFailingFilesAreReportedAndTheRunGoesOn) {
  const fs::path junk = dir_ / "junk.bf";
  std::ofstream(junk) << "[General]\nVersion=Something else\n";
  const fs::path bad = WriteSound("bad.bf", [](SoundParameters& p) { p.txtTF1 = "C"; });
  const fs::path good = WriteSound("good.bf");
  const CliRun r = Start(Quote(junk) + " " + Quote(bad) + " " + Quote(good));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a Boomforge sound file: " + junk.string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Can't open working file!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"C\""), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "junk.wav"));
  EXPECT_FALSE(fs::exists(dir_ / "bad.wav"));
  EXPECT_TRUE(fs::exists(dir_ / "good.wav"));
  EXPECT_EQ(Start(Quote(dir_ / "missing.bf")).status, 1);
}

TEST_F(RenderCli, KitRendersOnlySoundsWithoutWavUnlessForced) {
  const fs::path kit = dir_ / "ROCK";
  fs::create_directories(kit);
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  ASSERT_TRUE(SaveSoundFile((kit / "Kick.bf").string(), p, envelopes));
  ASSERT_TRUE(SaveSoundFile((kit / "Snare.bf").string(), p, envelopes));
  // Not a WAV by its contents: a kit run without --force goes by the file's presence alone.
  std::ofstream(kit / "Snare.wav") << "keep me";

  const CliRun r = Start("--kit " + Quote(kit));
  EXPECT_EQ(r.status, 0) << r.err;
  // The total counts both sounds of the kit, though only one is rendered. Comparing the whole text
  // also proves that the skipped sound prints nothing.
  EXPECT_EQ(r.err, "[1/2] Kick.wav\n");  // only what is written, by its name on disk
  EXPECT_EQ(ReadFile(kit / "Snare.wav"), "keep me");
  EXPECT_EQ(fs::file_size(kit / "Kick.wav"), 44u + 2u * 10800u);

  const CliRun again = Start("--kit " + Quote(kit));
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("nothing to do"), std::string::npos) << again.err;
  // -q silences even the note that there is nothing to do.
  EXPECT_EQ(Start("-q --kit " + Quote(kit)).err, "");

  // The WAV now differs from its sound's name in the case of both stem and extension. It must
  // still be found as Snare.bf's WAV and be rewritten under the name it has on disk.
  fs::rename(kit / "Snare.wav", kit / "snare.WAV");
  const CliRun forced = Start("--kit " + Quote(kit) + " --force -v");
  EXPECT_EQ(forced.status, 0);
  EXPECT_NE(forced.err.find("[2/2] snare.WAV\n"), std::string::npos) << forced.err;
  EXPECT_NE(forced.err.find((kit / "snare.WAV").string() + ": 0.245 s, peak "), std::string::npos)
      << forced.err;
  EXPECT_EQ(fs::file_size(kit / "snare.WAV"), 44u + 2u * 10800u);

  EXPECT_EQ(Start("--kit " + Quote(dir_ / "NOKIT")).status, 1);
}

// Sounds whose noise bands draw: every WAV depends on the sounds before it.
void NoisyBand(SoundParameters& p) {
  p.chkOn = {1, 1, 0, 1, 1, 0};
  p.sliNdF = 70;
}

// Each WAV depends on the random numbers drawn before it, so the threads may not let the order of
// work show: eight jobs must give the bytes of one.
TEST_F(RenderCli, SeveralFilesGiveTheSameBytesOnOneThreadAndOnMany) {
  std::string args;
  for (int i = 0; i < 12; ++i) {
    args += " " + Quote(WriteSound("s" + std::to_string(i) + ".bf", NoisyBand));
  }
  fs::create_directories(dir_ / "one");
  fs::create_directories(dir_ / "many");
  const CliRun one = Start("--jobs 1 --outdir " + Quote(dir_ / "one") + args);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  const CliRun many = Start("-v -j 8 --outdir " + Quote(dir_ / "many") + args);
  EXPECT_EQ(many.status, 0) << many.err;
  std::string lines;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "s" + std::to_string(i) + ".wav";
    ASSERT_TRUE(fs::exists(dir_ / "one" / name)) << name;
    EXPECT_EQ(ReadFile(dir_ / "one" / name), ReadFile(dir_ / "many" / name)) << name;
    // --outdir replaces the place beside the sound; it does not add a second copy there.
    EXPECT_FALSE(fs::exists(dir_ / name));
    lines += (dir_ / "many" / name).string() + ": 0.245 s, peak ";
  }
  // One line per file, in the order of the files.
  std::string seen;
  std::istringstream err(many.err);
  // Cuts each line after "peak ", 5 characters, as the peak itself is not known here. A line
  // without it gives npos, and npos + 5 wraps to 4, so the cut text cannot match.
  for (std::string line; std::getline(err, line);) seen += line.substr(0, line.find("peak ") + 5);
  EXPECT_EQ(seen, lines) << many.err;
  EXPECT_EQ(Start("--outdir " + Quote(dir_ / "nowhere") + args).status, 1);
}

TEST_F(RenderCli, AFileRefusedAmidTheOthersIsReportedInItsPlaceOnAnyNumberOfThreads) {
  const auto name = [](int i, const char* extension) { return "s" + std::to_string(i) + extension; };
  std::vector<std::string> sounds;
  for (int i = 0; i < 12; ++i) sounds.push_back(Quote(WriteSound(name(i, ".bf"), NoisyBand)));
  // The sounds with one more file amid them.
  const auto list = [&sounds](const std::string& middle) {
    std::string args;
    for (size_t i = 0; i < sounds.size(); ++i) {
      // The extra file goes in before the seventh sound. An empty middle adds only a space, which
      // the shell drops.
      args += (i == 6 ? " " + middle : "") + " " + sounds[i];
    }
    return args;
  };
  // A file that is not loaded leaves the sound and the noise as they were.
  ASSERT_EQ(Start("-j 1" + list("")).status, 0);
  // The WAVs of the twelve sounds with nothing between them, which every run below must reproduce.
  std::vector<std::string> alone;
  for (int i = 0; i < 12; ++i) alone.push_back(ReadFile(dir_ / name(i, ".wav")));

  const fs::path junk = dir_ / "junk.bf";
  std::ofstream(junk) << "[General]\nVersion=Something else\n";
  const fs::path x = WriteSound("x.wav");  // a sound file under a WAV's name
  struct Case {
    std::string middle;
    std::string message;
  };
  // In turn: a file that is not there, one that is no sound file, a sound given a second time, and
  // a sound whose output path would be its own.
  const Case cases[] = {
      {Quote(dir_ / "missing.bf"), "cannot read " + (dir_ / "missing.bf").string()},
      {Quote(junk), "not a Boomforge sound file: " + junk.string()},
      {sounds[2], (dir_ / "s2.bf").string() + ": its WAV name is taken by " +
                      (dir_ / "s2.bf").string()},
      {Quote(x), "the output would overwrite a sound file: " + x.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string inOrder;  // the one-job run's messages
    for (const char* jobs : {"1", "2", "8"}) {
      const CliRun r = Start("-v -j " + std::string(jobs) + list(c.middle));
      EXPECT_EQ(r.status, 1) << jobs;
      // The run with one job comes first and fills inOrder; the runs with 2 and 8 jobs must then
      // print exactly the same text.
      if (inOrder.empty()) {
        inOrder = r.err;
        std::istringstream lines(r.err);
        std::string line;
        // Six sounds report before the extra file, so the seventh line read is its message. With
        // the twelve sounds' own lines that makes the 13 counted below.
        for (int i = 0; i < 7; ++i) std::getline(lines, line);
        EXPECT_EQ(line, "boomforge-render: " + c.message) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 13) << r.err;
      }
      EXPECT_EQ(r.err, inOrder) << jobs;
      for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ReadFile(dir_ / name(i, ".wav")), alone[i]) << jobs << " " << i;
      }
    }
  }
}

// The WAV shares standard output with nothing, so even with -v the report goes to standard error.
// Both runs start the generator afresh, which makes the noisy sound comparable byte for byte.
TEST_F(RenderCli, DashOutputWritesTheWavToStandardOutputAndNothingElse) {
  const fs::path sound = WriteSound("kick.bf", NoisyBand);
  ASSERT_EQ(Start("-o " + Quote(dir_ / "file.wav") + " " + Quote(sound)).status, 0);
  const CliRun piped = Start("-v -o - " + Quote(sound));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadFile(dir_ / "file.wav"));
  EXPECT_NE(piped.err.find("-: 0.245 s, peak "), std::string::npos) << piped.err;
  EXPECT_FALSE(fs::exists(dir_ / "kick.wav"));

  const fs::path bad = WriteSound("bad.bf", [](SoundParameters& p) { p.txtTF1 = "C"; });
  const CliRun failed = Start("-o - " + Quote(bad));
  EXPECT_EQ(failed.status, 1);
  // The refusal comes before the first sample, so not even a header may have reached the pipe.
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("standard output: Can't open working file!"), std::string::npos)
      << failed.err;
}

}  // namespace
}  // namespace boomforge
