// SPDX-License-Identifier: MIT
// The command-line renderer under faults: kills, a full disk, links, pipes,
// case twins, a kit that vanishes and two runs on one kit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kits/kit_lock.h"
#include "tests/file_faults.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFile;
using testing::TemporaryFilesIn;
using testing::WriteFile;

// The tone alone for `samples` samples of envelope.
std::string SoundText(long samples, const std::string& comment = "") {
  // The envelope falls from 100 at sample 0 to 0 at the given sample, so samples governs how long
  // the render takes. Only the comment differs between sounds that need distinct files.
  return "[General]\r\nVersion=Boomforge v1.0\r\nComment=" + comment +
         "\r\n[Tone]\r\nOn=1\r\nEnvelope=0,100 " + std::to_string(samples) + ",0\r\n";
}
const std::string kShortSound = SoundText(100);
// Ten minutes: long enough to be caught while it is written.
const std::string kLongSound = SoundText(10L * 60 * 44100);

// A WAV whose header describes exactly the bytes in the file.
bool IsWholeWav(const fs::path& path) {
  const std::string b = ReadFile(path);
  // The size check comes first: le32 below reads up to byte 43 without a check of its own.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0) return false;
  const auto le32 = [&b](size_t at) {
    // Each byte goes through uint8_t because char may be signed: 0xEC would otherwise widen to
    // 0xFFFFFFEC and spoil the higher bytes.
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
  };
  // Both sizes must agree with the file. For 4844 bytes the data size is 4800 and the RIFF size
  // 4836: 4800 + 44 and 4836 + 8 both give 4844. A WAV cut short fails here.
  return le32(40) + 44 == b.size() && le32(4) + 8 == b.size();
}

// Every name in dir with what it is: file contents, link target or kind.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> items;
  for (const auto& item : fs::directory_iterator(dir)) {
    // symlink_status looks at the entry itself. Following links would make a link and its target's
    // contents look alike, and a replaced link would go unseen.
    const fs::file_status status = item.symlink_status();
    std::string what;
    if (fs::is_symlink(status)) {
      what = "link to " + fs::read_symlink(item.path()).string();
    } else if (fs::is_regular_file(status)) {
      what = "file " + ReadFile(item.path());
    } else {
      // A pipe is noted by its kind and not opened, since reading one that has no writer would
      // block the test.
      what = "kind " + std::to_string(static_cast<int>(status.type()));
    }
    items[item.path().filename().string()] = what;
  }
  return items;
}

// Runs boomforge-render as a direct child, with no shell between, so pid_ is the renderer itself:
// signals reach it, and its open files can be looked up by that pid. Exited is the one place that
// reaps it in normal use, and Wait polls through it. The destructor ends a child that a failed
// ASSERT left running.
class Renderer {
 public:
  Renderer(std::vector<std::string> args, const fs::path& errFile) : errFile_(errFile) {
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test started in the background would pass on ignored interrupts.
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
      // Truncated at the start, so Errors returns the messages of this run alone.
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(err, 2);
      ::dup2(null, 1);
      const std::string program = std::string(BOOMFORGE_STAGE_DIR) + "/boomforge-render";
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& arg : args) argv.push_back(arg.data());
      // execv reads the list up to a null pointer and returns only when it fails. The child then
      // leaves with 127 through _exit, which skips the exit handlers it inherited from the test
      // program.
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Renderer() {
    // Both conditions matter. After a failed fork pid_ is -1, and kill would signal every process
    // it may reach; after reaping, the number may belong to another process.
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Exited() {
    // A child can be waited for once only, so later calls answer from reaped_, and status_ keeps
    // its value.
    if (reaped_) return true;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    if (::waitpid(pid_, &status_, WNOHANG) != pid_) return false;
    reaped_ = true;
    return true;
  }
  // Waits for the end (killing the program after a minute): its exit code, or -signal.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!Exited()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "boomforge-render hangs";
        ::kill(pid_, SIGKILL);
      }
      std::this_thread::sleep_for(1ms);
    }
    // The sign keeps the two kinds of end apart: an exit with 9 gives 9, death by SIGKILL gives
    // -9.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
  }
  void Kill(int signal) { ::kill(pid_, signal); }
  // A WAV is being written into dir: its temporary file is there, or the run
  // holds it there without a name yet.
  bool Writes(const fs::path& dir) const {
    return !TemporaryFilesIn(dir).empty() || testing::HoldsUnnamedFileIn(pid_, dir);
  }
  std::string Errors() const { return ReadFile(errFile_); }

 private:
  fs::path errFile_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// dir_ and outside_ refer to paths inside the TempDir members declared just before them, and kit_
// and err_ are built from dir_, so the order of the members counts. err_ lies beside the kit and
// not in it, where it would show up among the kit's files.
class RenderFaults : public ::testing::Test {
 protected:
  RenderFaults() { fs::create_directory(kit_); }

  // Runs boomforge-render to its end; its exit code.
  int Run(std::vector<std::string> args) {
    Renderer renderer(std::move(args), err_);
    const int code = renderer.Wait();
    // Replaced on each Run, so Reported looks at the latest run only. A test that uses Renderer
    // directly has to fill errors_ itself.
    errors_ = renderer.Errors();
    return code;
  }
  // Polls every millisecond for up to a minute. Conditions that wait on a renderer also accept its
  // exit, so that one which ends early does not use up the whole minute.
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  bool Reported(const std::string& text) const { return errors_.find(text) != std::string::npos; }

  testing::TempDir temp_{"boomforge-faults-"};
  const fs::path& dir_ = temp_.path();
  const fs::path kit_ = dir_ / "KIT";
  const fs::path err_ = dir_ / "stderr.txt";
  testing::TempDir outsideTemp_{"boomforge-outside-"};
  const fs::path& outside_ = outsideTemp_.path();
  std::string errors_;
};

// Each signal is tried with and without an old WAV, and the kill comes while the new one is being
// written. Whatever was at the path must stay, and no temporary file may remain.
TEST_F(RenderFaults, AKitRunKilledMidWriteKeepsTheOldWavAndARerunFinishesTheKit) {
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    for (const bool hadWav : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (hadWav ? " over an old WAV" : " new WAV"));
      fs::remove(kit_ / "long.wav");
      WriteFile(kit_ / "long.bf", kLongSound);
      if (hadWav) WriteFile(kit_ / "long.wav", "the good old WAV");
      Renderer run({"--kit", kit_.string(), "--force"}, err_);
      ASSERT_TRUE(WaitFor([&] { return run.Writes(kit_) || run.Exited(); }));
      // A WAV has no name until it is whole, new or not.
      EXPECT_TRUE(TemporaryFilesIn(kit_).empty());
      run.Kill(signal);
      // The program has to die of the signal itself; an exit code of its own would be positive or
      // 0.
      EXPECT_EQ(run.Wait(), -signal);

      if (hadWav) {
        EXPECT_EQ(ReadFile(kit_ / "long.wav"), "the good old WAV");
      } else {
        EXPECT_FALSE(fs::exists(kit_ / "long.wav"));
      }
      EXPECT_TRUE(TemporaryFilesIn(kit_).empty());
      // The rerun follows SIGKILL alone, as that signal gives the program no chance to clean up
      // after itself.
      if (signal != SIGKILL) continue;
      // The rerun need not be caught midway, so a short sound spares the wait.
      WriteFile(kit_ / "long.bf", kShortSound);
      EXPECT_EQ(Run({"--kit", kit_.string()}), 0) << errors_;
      EXPECT_TRUE(TemporaryFilesIn(kit_).empty());
      // Whatever the killed run left of its lock must neither stop the rerun nor outlast it.
      EXPECT_FALSE(fs::exists(kit_ / kKitLockName));
      EXPECT_EQ(IsWholeWav(kit_ / "long.wav"), !hadWav);  // an old WAV is kept without --force
    }
  }
}

TEST_F(RenderFaults, AFullDiskKeepsEveryOldWavAndFails) {
  WriteFile(kit_ / "kick.bf", kShortSound);
  WriteFile(kit_ / "kick.wav", "old kick");
  WriteFile(dir_ / "snare.bf", kShortSound);
  WriteFile(dir_ / "existing.wav", "old snare");
  {
    // The sound's envelope spans 100 samples, but its WAV holds 2400: 44 + 2 * 2400 = 4844. A
    // limit of 1000 bytes therefore stops the file partway.
    const testing::FileSizeLimit limit(1000);  // a short sound needs 4,844 bytes
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string(jobs) + " jobs");
      EXPECT_EQ(Run({"--kit", kit_.string(), "--force", "--jobs", jobs}), 1);
      // "File too large" is the system's text for a write past the size limit, passed on together
      // with the path of the WAV and not that of a temporary file.
      EXPECT_TRUE(Reported("cannot write " + (kit_ / "kick.wav").string() + ": File too large")) << errors_;
    }
    EXPECT_EQ(Run({"-o", (dir_ / "existing.wav").string(), (dir_ / "snare.bf").string()}), 1);
    EXPECT_TRUE(Reported("File too large")) << errors_;
  }
  EXPECT_EQ(ReadFile(kit_ / "kick.wav"), "old kick");
  EXPECT_EQ(ReadFile(dir_ / "existing.wav"), "old snare");
  EXPECT_TRUE(TemporaryFilesIn(kit_).empty());
  EXPECT_TRUE(TemporaryFilesIn(dir_).empty());
}

// Covers a link to an existing file, a link to nothing, and a sound that is itself a link. The
// outside directory is compared whole before and after, so a changed victim.wav and a newly made
// created.wav would both show.
TEST_F(RenderFaults, LinksInAKitAreNeverWrittenThrough) {
  WriteFile(outside_ / "victim.wav", "outside");
  WriteFile(outside_ / "outside.bf", SoundText(100, "outside"));
  WriteFile(kit_ / "linked.bf", kShortSound);
  fs::create_symlink(outside_ / "victim.wav", kit_ / "linked.wav");
  WriteFile(kit_ / "dangling.bf", kShortSound);
  fs::create_symlink(outside_ / "created.wav", kit_ / "dangling.wav");
  fs::create_symlink(outside_ / "outside.bf", kit_ / "borrowed.bf");  // may be read
  const auto before = Snapshot(outside_);

  EXPECT_EQ(Run({"--kit", kit_.string()}), 0) << errors_;
  EXPECT_EQ(fs::read_symlink(kit_ / "linked.wav"), outside_ / "victim.wav");  // a WAV: left alone
  // A link to nothing does not count as a WAV, so the sound is rendered even without --force. The
  // new file takes the place of the link, and the link's target is not created.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kit_ / "dangling.wav")));
  EXPECT_TRUE(IsWholeWav(kit_ / "dangling.wav"));
  EXPECT_TRUE(IsWholeWav(kit_ / "borrowed.wav"));
  EXPECT_EQ(Snapshot(outside_), before);

  EXPECT_EQ(Run({"--kit", kit_.string(), "--force"}), 0) << errors_;
  // --force replaces the link itself with a regular file, while the file it pointed to keeps its
  // contents.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kit_ / "linked.wav")));
  EXPECT_TRUE(IsWholeWav(kit_ / "linked.wav"));
  EXPECT_EQ(Snapshot(outside_), before);
}

TEST_F(RenderFaults, PipesAndDirectoriesInAKitAreNoSoundsAndNoWavsAndNothingWaitsForThem) {
  WriteFile(kit_ / "fifo.bf", kShortSound);
  // A pipe where the WAV should go: opening it for writing with no reader would block, so the run
  // has to notice it and fail this sound only.
  ASSERT_EQ(::mkfifo((kit_ / "fifo.wav").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((kit_ / "pipe.bf").c_str(), 0600), 0);
  fs::create_directory(kit_ / "folder.bf");
  WriteFile(kit_ / "good.bf", kShortSound);

  EXPECT_EQ(Run({"--kit", kit_.string()}), 1);
  EXPECT_TRUE(Reported("[1/2] fifo.wav")) << errors_;  // pipe.bf and folder.bf are no sounds
  EXPECT_TRUE(Reported("cannot write " + (kit_ / "fifo.wav").string() + ": not a regular file"))
      << errors_;
  EXPECT_TRUE(fs::is_fifo(kit_ / "fifo.wav"));
  EXPECT_TRUE(IsWholeWav(kit_ / "good.wav"));
  EXPECT_TRUE(TemporaryFilesIn(kit_).empty());

  // In a kit a pipe is passed over as no sound, but one named on the command line is an error.
  // Run's one-minute limit would expose a program that hangs on reading it.
  EXPECT_EQ(Run({(kit_ / "pipe.bf").string()}), 1);
  EXPECT_TRUE(Reported("cannot read " + (kit_ / "pipe.bf").string())) << errors_;
}

TEST_F(RenderFaults, TheSecondSoundOfAWavNameIsReportedAndSkipped) {
  struct Case {
    std::vector<std::string> sounds;  // in the kit, each with its own comment
    std::string wavOnDisk;            // "" for none
    std::string owner;
    std::string twin;
  };
  // With no WAV on disk the name that sorts first by bytes owns it, and capitals sort before small
  // letters: KICK.bf before kick.bf, kick.BF before kick.bf. A WAV already there goes to the sound
  // whose stem it matches exactly, which turns the first result round in the second case.
  const Case cases[] = {
      {{"kick.bf", "KICK.bf"}, "", "KICK.bf", "kick.bf"},
      {{"kick.bf", "KICK.bf"}, "kick.wav", "kick.bf", "KICK.bf"},
      {{"kick.bf", "kick.BF"}, "", "kick.BF", "kick.bf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.twin);
    fs::remove_all(kit_);
    fs::create_directory(kit_);
    for (const std::string& sound : c.sounds) WriteFile(kit_ / sound, SoundText(100, sound));
    if (!c.wavOnDisk.empty()) WriteFile(kit_ / c.wavOnDisk, "old");
    // The first run leaves a WAV behind, so the second, with --force, also shows that the owner
    // stays the same once that WAV exists.
    for (const bool force : {false, true}) {
      std::vector<std::string> args{"--kit", kit_.string()};
      if (force) args.push_back("--force");
      EXPECT_EQ(Run(args), 1);
      EXPECT_TRUE(Reported(c.twin + ": its WAV name is taken by " + c.owner)) << errors_;
    }
    int wavs = 0;
    for (const auto& item : fs::directory_iterator(kit_)) {
      wavs += item.path().extension() == ".wav";
    }
    // Exactly one: the twin must not get a WAV of its own under a name that differs only in case.
    EXPECT_EQ(wavs, 1);
  }

  // On the command line: one file twice, or two that differ only in case.
  WriteFile(dir_ / "snare.bf", kShortSound);
  WriteFile(dir_ / "SNARE.bf", kShortSound);
  EXPECT_EQ(Run({(dir_ / "snare.bf").string(), (dir_ / "snare.bf").string()}), 1);
  EXPECT_TRUE(Reported((dir_ / "snare.bf").string() + ": its WAV name is taken by " +
                       (dir_ / "snare.bf").string()))
      << errors_;
  // Removed so that the check at the end can tell whether the next run writes it.
  fs::remove(dir_ / "snare.wav");
  // On the command line the first file given owns the name. Here that is SNARE.bf, so snare.bf is
  // the one reported.
  EXPECT_EQ(Run({(dir_ / "SNARE.bf").string(), (dir_ / "snare.bf").string()}), 1);
  EXPECT_TRUE(Reported((dir_ / "snare.bf").string() + ": its WAV name is taken by " +
                       (dir_ / "SNARE.bf").string()))
      << errors_;
  EXPECT_TRUE(fs::exists(dir_ / "SNARE.wav"));
  EXPECT_FALSE(fs::exists(dir_ / "snare.wav"));
}

TEST_F(RenderFaults, TheOutputIsNeverTheInput) {
  WriteFile(dir_ / "kick.bf", kShortSound);
  WriteFile(dir_ / "x.wav", kShortSound);  // a sound file under a WAV's name
  fs::create_symlink(dir_ / "kick.bf", dir_ / "alias.bf");
  // The input is reached by the same path, by a path with a "." in it and through a link. Then
  // come a sound whose default output is itself, and a list that names kick.wav as a sound beside
  // kick.bf, whose default output it is.
  const std::vector<std::vector<std::string>> cases = {
      {"-o", (dir_ / "kick.bf").string(), (dir_ / "kick.bf").string()},
      {"-o", (dir_ / "." / "kick.bf").string(), (dir_ / "kick.bf").string()},
      {"-o", (dir_ / "alias.bf").string(), (dir_ / "kick.bf").string()},
      {(dir_ / "x.wav").string()},
      {(dir_ / "kick.bf").string(), (dir_ / "kick.wav").string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(Run(args), 1);
    EXPECT_TRUE(Reported("the output would overwrite a sound file")) << errors_;
  }
  EXPECT_EQ(ReadFile(dir_ / "kick.bf"), kShortSound);
  EXPECT_EQ(ReadFile(dir_ / "x.wav"), kShortSound);
  // The refused run must not have replaced the link with a WAV either.
  EXPECT_TRUE(fs::is_symlink(dir_ / "alias.bf"));
}

TEST_F(RenderFaults, AFileTooLargeOrGoneIsReportedAsSuch) {
  WriteFile(kit_ / "big.bf", kShortSound);
  // Growing the file keeps the valid text at its front and fills the rest with zeros up to
  // 17825792 bytes, so it still begins as a sound file and the refusal has to name its size.
  fs::resize_file(kit_ / "big.bf", 17 * 1024 * 1024);
  EXPECT_EQ(Run({"--kit", kit_.string()}), 1);
  EXPECT_TRUE(Reported("too large for a sound file: " + (kit_ / "big.bf").string())) << errors_;
  EXPECT_FALSE(Reported("not a Boomforge sound file")) << errors_;
  EXPECT_EQ(Run({(kit_ / "big.bf").string()}), 1);
  EXPECT_TRUE(Reported("too large for a sound file: " + (kit_ / "big.bf").string())) << errors_;
  EXPECT_FALSE(fs::exists(kit_ / "big.wav"));
}

TEST_F(RenderFaults, AKitRemovedDuringTheRunFailsItsSoundAndCannotReadTheRest) {
  WriteFile(kit_ / "a.bf", kLongSound);
  WriteFile(kit_ / "b.bf", kShortSound);
  WriteFile(kit_ / "c.bf", kShortSound);
  // One at a time: on more threads b and c are read before the kit is gone.
  Renderer run({"--kit", kit_.string(), "--jobs", "1"}, err_);
  // Waits until a.wav is under way, so the kit disappears after a.bf was read and before b.bf is.
  ASSERT_TRUE(WaitFor([&] { return run.Writes(kit_) || run.Exited(); }));
  fs::remove_all(kit_);
  EXPECT_EQ(run.Wait(), 1);
  // The run was started without Run, so its messages are fetched here for Reported.
  errors_ = run.Errors();
  EXPECT_TRUE(Reported("cannot write " + (kit_ / "a.wav").string())) << errors_;
  EXPECT_TRUE(Reported("cannot read " + (kit_ / "b.bf").string())) << errors_;
  EXPECT_TRUE(Reported("cannot read " + (kit_ / "c.bf").string())) << errors_;
  EXPECT_FALSE(Reported("not a Boomforge sound file")) << errors_;
  // The failing run must not bring the directory back by writing into it.
  EXPECT_FALSE(fs::exists(kit_));

  EXPECT_EQ(Run({"--kit", kit_.string()}), 1);
  EXPECT_TRUE(Reported("cannot read " + kit_.string())) << errors_;
}

TEST_F(RenderFaults, ASecondRunOnAKitWaitsForTheFirstToFinish) {
  WriteFile(kit_ / "a.bf", kLongSound);
  WriteFile(kit_ / "b.bf", kShortSound);
  // Has its own error file, because the second run truncates err_ while this one is still writing.
  Renderer first({"--kit", kit_.string()}, dir_ / "first.txt");
  ASSERT_TRUE(WaitFor([&] {
    KitLock probe;
    // Busy shows that the first run holds the kit's lock. Starting the second run before that
    // could let it go first.
    return probe.Lock(kit_, false) == KitLock::Result::Busy || first.Exited();
  }));
  // If the first run were already over, the second would have nothing to wait for and the test
  // would prove nothing.
  ASSERT_FALSE(first.Exited()) << "the first run ended before the second started";

  EXPECT_EQ(Run({"--kit", kit_.string()}), 0) << errors_;
  EXPECT_TRUE(Reported("waiting for another program writing " + kit_.string())) << errors_;
  // The first run finished the kit before it let the second one in.
  EXPECT_TRUE(IsWholeWav(kit_ / "a.wav"));
  EXPECT_TRUE(IsWholeWav(kit_ / "b.wav"));
  // The second run returned only after the first let go of the kit, so this wait is short. The
  // lock file is looked for after it, when both runs have ended.
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_FALSE(fs::exists(kit_ / kKitLockName));
}

}  // namespace
}  // namespace boomforge
