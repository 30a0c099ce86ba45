// SPDX-License-Identifier: MIT
#include "model/sound_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile_file.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;

// Checks saving and loading of sound files and the title made from a file's path. Saving merges
// into a file that already exists, so results are compared byte by byte with fixtures, with texts
// spelled out in the tests, or with the same keys written one at a time. The refusal tests start
// from unusual controls and require them, the envelopes or the old file to stay as they were.
// Tests that touch the disk work in a temporary directory, where counting the entries shows
// whether a save left anything behind.
std::string FixturePath(std::string_view name) {
  return std::string(BOOMFORGE_TEST_DATA) + "/model/fixtures/" + std::string(name);
}

// A failed read is recorded as a test failure but does not stop the caller, which goes on to
// compare whatever bytes there are.
std::string ReadRaw(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
  return bytes;
}

// Binary mode keeps line ends and single-byte characters exactly as given. The temporary stream
// closes at the end of the statement, so the file is complete when the function returns.
void WriteRaw(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

EnvelopeTable StartupEnvelopes() {
  EnvelopeTable table;
  SetStartupEnvelopes(table);
  return table;
}

// A sound in which every control differs from its start-up and missing values.
SoundParameters UnusualSound() {
  SoundParameters p;
  // Both characters exist in Windows-1252, so the comment can go through the file and come back
  // unchanged.
  p.comment = "Tom with a \u00E9 and \u20AC";
  p.MasterTune = "-2.50";
  p.MasterLength = "150";
  p.MasterFilter = 1;
  p.chkHPF = 1;
  p.chkOn = {0, 0, 1, 1, 1, 1};
  // The five levels all differ, so a level saved under the wrong section would be noticed. 181 is
  // the top of the range and must not be cut.
  p.sliLev = {1, 2, 3, 4, 181};
  p.txtTF1 = "C#4";
  p.txtTF2 = "55.5";
  p.sliTDroop = 100;
  p.txtTPhase = "45";
  p.sliNSlope = -100;
  p.txtOF1 = "300";
  p.comOW1 = 4;
  p.chkOTrack1 = 1;
  p.txtOF2 = "400";
  p.comOW2 = 2;
  p.chkOTrack2 = 1;
  p.chkOFilter = 1;
  p.comOMethod = 1;
  p.sliOParam = 0;
  p.txtNF = "2000";
  p.sliNdF = 0;
  p.txtNF2 = "8000";
  p.sliNdF2 = 100;
  p.sliDist = 60;
  p.comDB = 7;
  p.comDF = 7;
  return p;
}

class SoundFileTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return (dir_ / name).string(); }
  size_t EntryCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  // Must be declared before dir_, which is initialised from it: members are initialised in the
  // order of their declaration.
  testing::TempDir temp_{"boomforge-sound-"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(SoundFileTest, StartupStateSavesExactlyTheFixtureBytes) {
  const std::string path = Path("startup.bf");
  ASSERT_TRUE(SaveSoundFile(path, SoundParameters{}, StartupEnvelopes()));
  EXPECT_EQ(ReadRaw(path), ReadRaw(FixturePath("startup.bf")));
  // One entry means that no temporary file is left beside the saved sound.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SoundFileTest, SaveAndLoadGiveBackTheSameControlsAndWholePoints) {
  const SoundParameters saved = UnusualSound();
  EnvelopeTable envelopes = StartupEnvelopes();
  // The fractions test the rounding on the way to the file: 12.5,33.3 is stored as 13,33 and
  // 99.5,0.49 as 100,0.
  ParseEnvelope(envelopes, kEnvTone, "0,100 12.5,33.3 99.5,0.49 4000.4,0");
  // Nine points, so loading has to write well past the three points and the end mark of the
  // startup row.
  ParseEnvelope(envelopes, kEnvFilter, "0,10 10,20 20,30 30,40 40,50 50,60 60,70 70,80 80,90");
  const std::string path = Path("round.bf");
  ASSERT_TRUE(SaveSoundFile(path, saved, envelopes));

  SoundParameters loaded;
  EnvelopeTable loadedEnvelopes = StartupEnvelopes();
  ASSERT_TRUE(LoadSoundFile(path, loaded, loadedEnvelopes));
  EXPECT_EQ(loaded, saved);
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    const int n = EndMarkSlot(envelopes.Row(e));
    // The marks must match exactly: the blank that the formatter adds at the end must not turn
    // into an extra point when the file is read.
    ASSERT_EQ(EndMarkSlot(loadedEnvelopes.Row(e)), n) << "envelope " << e;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
      const EnvelopePoint& want = envelopes.Row(e)[i];
      EXPECT_EQ(loadedEnvelopes.Row(e)[i],
                (EnvelopePoint{std::round(want.time), std::round(want.level)}))
          << "envelope " << e << " slot " << i;
    }
  }
  EXPECT_EQ(loadedEnvelopes.Row(kEnvTone)[1], (EnvelopePoint{13, 33}));
}

TEST(LoadSoundText, MissingKeysTakeTheReadersDefaults) {
  // Starting from unusual values shows that a missing key sets its control to the default instead
  // of leaving it alone.
  SoundParameters p = UnusualSound();
  EnvelopeTable envelopes = StartupEnvelopes();
  ASSERT_TRUE(LoadSoundText("[General]\r\nVersion=Boomforge v1.0\r\n", p, envelopes));
  for (const ParameterInfo& info : ParameterTable()) {
    SCOPED_TRACE(info.control);
    switch (info.kind) {
      case ParamKind::Text:
        EXPECT_EQ(info.TextValue(p), info.missing);
        break;
      case ParamKind::Envelope:
        // The default text has no blank at its end but the formatter always adds one after a
        // point, so the expected text needs it too.
        EXPECT_EQ(FormatEnvelope(envelopes, info.envelope) , std::string(info.missing) + " ");
        break;
      default:
        EXPECT_EQ(std::to_string(info.IntValue(p)), info.missing);
    }
  }
  // The defaults that differ from a fresh start.
  EXPECT_EQ(p.txtTPhase, "90");
  EXPECT_EQ(p.txtNF, "1000");
  EXPECT_EQ(p.txtNF2, "1000");
  EXPECT_EQ(p.comOMethod, 2);
  EXPECT_EQ(p.txtOF2, "120");
  EXPECT_EQ(p.chkOn, (std::array<int, kSectionCount>{0, 0, 0, 0, 0, 0}));
  // The startup row drops to 0 at 442000 itself, while the default for a missing key gets there at
  // 443000.
  EXPECT_EQ(envelopes.Row(kEnvFilter)[2], (EnvelopePoint{443000, 0}));
}

TEST(LoadSoundText, ReadsValuesTheWayPeopleWriteThem) {
  // Section and key names match in any letter case, and blanks around names and values are
  // dropped. An empty value counts as missing, so the phase becomes 90. Numbers are cut towards
  // zero and held to the control's range: 1.7 gives 1, -55.9 gives -55, Wave1=9 gives 4 and a
  // level of 500 gives 181.
  const std::string file =
      "[general]\r\nversion = Boomforge v1.0 \r\n"
      "[tone]\r\nlevel =  99  \r\nphase=\r\non=1\r\nenvelope=0,50 10,0 \r\n"
      "[Overtones]\r\nWave1=9\r\nMethod=1.7\r\nF1=  A4 \r\n"
      "[Distortion]\r\nClipping=x\r\nBits=-3\r\n"
      "[NoiseBand]\r\nLevel=500\r\n"
      "[Noise]\r\nSlope=-55.9\r\n";
  SoundParameters p;
  EnvelopeTable envelopes = StartupEnvelopes();
  // Slot 4 lies beyond the end mark of the old row (slot 3) and of the new one (slot 2), so it
  // shows whether loading clears slots it does not use.
  envelopes.Row(kEnvTone)[4] = {1, 2};
  ASSERT_TRUE(LoadSoundText(file, p, envelopes));
  EXPECT_EQ(p.sliLev[0], 99);
  EXPECT_EQ(p.txtTPhase, "90");
  EXPECT_EQ(p.chkOn[0], 1);
  EXPECT_EQ(p.comOW1, 4);
  EXPECT_EQ(p.comOMethod, 1);
  EXPECT_EQ(p.txtOF1, "A4");
  EXPECT_EQ(p.sliDist, 0);
  EXPECT_EQ(p.comDB, 0);
  EXPECT_EQ(p.sliLev[3], 181);
  EXPECT_EQ(p.sliNSlope, -55);
  // The writer's trailing blank is gone on reading, so the row holds two points.
  EXPECT_EQ(EndMarkSlot(envelopes.Row(kEnvTone)), 2);
  EXPECT_EQ(envelopes.Row(kEnvTone)[1], (EnvelopePoint{10, 0}));
  EXPECT_EQ(envelopes.Row(kEnvTone)[4], (EnvelopePoint{1, 2}));  // beyond the end mark: kept
}

TEST(LoadSoundText, RefusedFilesChangeNothing) {
  // The version must match in letter case and in full, and it must stand in the first [General]
  // section. The seventh text has it only in a second section of that name, which is not searched.
  const std::vector<std::string_view> refused = {
      "",
      "[General]\r\nVersion=boomforge v1.0\r\n[Tone]\r\nLevel=5\r\n",
      "[General]\r\nVersion=Boomforge V1.0\r\n",
      "[General]\r\nVersion=Boomforge v1.01\r\n",
      "[General]\r\nVersion=\r\n",
      "[Tone]\r\nVersion=Boomforge v1.0\r\n",
      "[General]\r\nComment=x\r\n[General]\r\nVersion=Boomforge v1.0\r\n",
      "\x89PNG\r\n\x1a\n",
  };
  for (std::string_view file : refused) {
    SoundParameters p = UnusualSound();
    EnvelopeTable envelopes = StartupEnvelopes();
    EXPECT_FALSE(LoadSoundText(file, p, envelopes)) << file;
    EXPECT_EQ(p, UnusualSound());
    EXPECT_EQ(envelopes, StartupEnvelopes());
  }
}

TEST_F(SoundFileTest, MissingFileIsRefused) {
  SoundParameters p = UnusualSound();
  EnvelopeTable envelopes = StartupEnvelopes();
  EXPECT_FALSE(LoadSoundFile(Path("none.bf"), p, envelopes));
  // A directory exists but cannot be read as a file, so it has to be refused just like a missing
  // path.
  EXPECT_FALSE(LoadSoundFile(dir_.string(), p, envelopes));
  EXPECT_EQ(p, UnusualSound());
  EXPECT_EQ(envelopes, StartupEnvelopes());
}

TEST_F(SoundFileTest, SavingOverAFileKeepsItsOtherKeysAndItsOrder) {
  const std::string path = Path("hand.bf");
  // Sections stand in an unusual order, and Mood and Author belong to no control. Saving must
  // change known values where they stand, add missing keys at the end of their section and leave
  // the rest alone.
  const std::string before =
      "; edited by hand\r\n"
      "[Tone]\r\nLevel=1\r\nOn=0\r\nMood=dark\r\n\r\n"
      "[General]\r\nAuthor=Me\r\nVersion=Boomforge v1.0\r\n";
  WriteRaw(path, before);
  SoundParameters p;
  ASSERT_TRUE(SaveSoundFile(path, p, StartupEnvelopes()));
  const std::string after = ReadRaw(path);
  // The added [Tone] keys go before the blank line that closes the section, and On stays after
  // Level as in the old file.
  const std::string expectedStart =
      "; edited by hand\r\n"
      "[Tone]\r\nLevel=128\r\nOn=1\r\nMood=dark\r\nF1=200\r\nF2=120\r\nDroop=0\r\nPhase=0\r\n"
      "Envelope=0,100 3500,20 8750,0 \r\n\r\n"
      "[General]\r\nAuthor=Me\r\nVersion=Boomforge v1.0\r\nComment=\r\nTuning=0.00\r\n";
  EXPECT_EQ(after.substr(0, expectedStart.size()), expectedStart);
  // [Noise] was not in the old file, so it is appended after [General], with no blank line in
  // between.
  EXPECT_NE(after.find("HighPass=0\r\nFilterEnv=0,100 442000,100 442000,0 \r\n[Noise]\r\nOn=1"),
            std::string::npos);
  EXPECT_EQ(ProfileValueFromText(after, "Tone", "Mood", ""), "dark");
}

TEST_F(SoundFileTest, SaveGivesTheBytesOfOneProfileWritePerKey) {
  // Mixes both kinds of line end, blanks around the equals sign, a key in capitals and a last line
  // without a line end. These are places where a merge in one go and a merge key by key could come
  // to differ.
  const std::string messy =
      "[Noise]\nslope = 3\n\n[General]\r\nVERSION=old\r\nComment=x\r\n[Overtones]\r\nOn=1";
  const std::string saved = Path("saved.bf");
  const std::string written = Path("written.bf");
  WriteRaw(saved, messy);
  WriteRaw(written, messy);
  const SoundParameters p = UnusualSound();
  const EnvelopeTable envelopes = StartupEnvelopes();
  ASSERT_TRUE(SaveSoundFile(saved, p, envelopes));
  // The parameter table has no entry for the version, so the loop below would not write it.
  ASSERT_TRUE(WriteProfileValue(written, "General", "Version", kVersionText));
  for (const ParameterInfo& info : ParameterTable()) {
    // Envelope points live in the EnvelopeTable and not in SoundParameters, so they need their own
    // formatter.
    const std::string value = info.kind == ParamKind::Envelope
                                  ? FormatEnvelope(envelopes, info.envelope)
                                  : ParameterText(info, p);
    ASSERT_TRUE(WriteProfileValue(written, info.fileSection, info.fileKey, value));
  }
  EXPECT_EQ(ReadRaw(saved), ReadRaw(written));
  EXPECT_EQ(ReadRaw(saved), SoundFileText(messy, p, envelopes));
}

TEST_F(SoundFileTest, LongCommentIsSavedWholeAndReadBackCut) {
  SoundParameters p;
  // The change of letter at 150 shows which part is kept: 300 letters are written, and the first
  // 254, all the a's and 104 b's, come back.
  p.comment = std::string(150, 'a') + std::string(150, 'b');
  const std::string path = Path("long.bf");
  ASSERT_TRUE(SaveSoundFile(path, p, StartupEnvelopes()));
  EXPECT_NE(ReadRaw(path).find("Comment=" + p.comment + "\r\n"), std::string::npos);
  SoundParameters loaded;
  EnvelopeTable envelopes;
  ASSERT_TRUE(LoadSoundFile(path, loaded, envelopes));
  EXPECT_EQ(loaded.comment, p.comment.substr(0, 254));
}

TEST_F(SoundFileTest, Windows1252FileLoadsAndSavesBackByteIdentical) {
  const std::string original = ReadRaw(FixturePath("accented_snare.bf"));
  const std::string path = Path("snare.bf");
  WriteRaw(path, original);
  SoundParameters p;
  EnvelopeTable envelopes = StartupEnvelopes();
  ASSERT_TRUE(LoadSoundFile(path, p, envelopes));
  // The dash, the euro and per mille signs and the curved quotes lie in the byte range 0x80 to
  // 0x9F, where Windows-1252 differs from Latin-1. Decoding the file as Latin-1 would fail here.
  EXPECT_EQ(p.comment,
            "Caisse claire \u00E0 la fran\u00E7aise \u2013 5 \u20AC \u2030 "
            "\u201EZo\u00EB\u201C \u00FF");
  EXPECT_EQ(p.txtTF1, "E3");
  EXPECT_EQ(p.comOW1, 1);
  EXPECT_EQ(p.comDB, 4);
  EXPECT_EQ(envelopes.Row(kEnvFilter)[1], (EnvelopePoint{20000, 60}));
  ASSERT_TRUE(SaveSoundFile(path, p, envelopes));
  EXPECT_EQ(ReadRaw(path), original);
}

TEST_F(SoundFileTest, ReadOnlyFileOrDirectoryKeepsTheOldFileAndReportsFailure) {
  const std::string path = Path("kick.bf");
  const std::string old = ReadRaw(FixturePath("startup.bf"));
  WriteRaw(path, old);
  const SoundParameters p = UnusualSound();

  // On POSIX, replacing a file by a rename needs write access to its directory but not to the
  // file. A read-only file and a read-only directory are therefore separate cases.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(SaveSoundFile(path, p, StartupEnvelopes()));
  EXPECT_EQ(ReadRaw(path), old);
  // The file becomes writable again, so that only the directory can make the next saves fail.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);

  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(SaveSoundFile(path, p, StartupEnvelopes()));
  EXPECT_FALSE(SaveSoundFile(Path("new.bf"), p, StartupEnvelopes()));
  // Write access must return before the test ends, or the temporary directory could not be
  // emptied.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(ReadRaw(path), old);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SoundFileTest, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string path = Path("kick.bf");
  const std::string old = "[General]\r\nVersion=Boomforge v1.0\r\n";
  WriteRaw(path, old);
  // A file-size limit below the new file's size fails the write as a full disk would.
  struct sigaction ignore {}, previous {};
  // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write returns an error that the save can report.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again without special rights. The
  // old file is 35 bytes long and was written before the limit applies.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = SaveSoundFile(path, UnusualSound(), StartupEnvelopes());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  // Checked only after the limit and the signal handler are restored, since both hold for the
  // whole process and would affect later writes.
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadRaw(path), old);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST(SoundTitle, IsTheCapitalisedNameAfterTheKitInUpperCase) {
  // Both slashes separate names, and the last three characters are dropped as the extension. The
  // kit appears only if a separator stands before it that is not the path's first character:
  // "a/b\snare DRUM.bf" gives "B Snare drum", but "/rock/kick1.bf" gives just "Kick1". With an
  // empty file name the blank after the kit stays.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"KICK1.BF", "Kick1"},
      {"ROCK\\KICK1.BF", "Kick1"},
      {"\\ROCK\\KICK1.BF", "Kick1"},
      {"C:\\BOOM\\ROCK\\KICK1.BF", "ROCK Kick1"},
      {"/opt/boomforge/rock/kick1.bf", "ROCK Kick1"},
      {"/rock/kick1.bf", "Kick1"},
      {"a/b\\snare DRUM.bf", "B Snare drum"},
      {"/x/\u00E9t\u00E9/\u00E9cho.bf", "\u00C9T\u00C9 \u00C9cho"},
      {"ab", ""},
      {"", ""},
      {"/x/kit/", "KIT "},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(SoundTitle(path), title) << path;
}

}  // namespace
}  // namespace boomforge
