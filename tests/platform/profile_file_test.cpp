// SPDX-License-Identifier: MIT
#include "platform/profile_file.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace boomforge {
namespace {

namespace fs = std::filesystem;

struct ReadCase {
  std::string_view name;
  std::string_view file;
  std::string_view section, key;
  std::string_view expected;  // "<default>" when the default comes back
};

TEST(ProfileValueFromText, FollowsTheProfileReadingRules) {
  // An empty or blank value counts as missing and gives the default. The first match decides even
  // when it is no help: an empty first key hides a filled second one, and a second section of the
  // same name is not searched for a key the first one lacks.
  const std::vector<ReadCase> cases = {
      {"plain", "[Tone]\r\nLevel=100\r\n", "Tone", "Level", "100"},
      {"case of names", "[tone]\r\nlevel=100\r\n", "Tone", "Level", "100"},
      {"blanks around names and value", " [ Tone ] \r\n F1 = 300 \r\n", "Tone", "F1", "300"},
      {"tabs around value", "[Tone]\r\nF1=\t300\t\r\n", "Tone", "F1", "300"},
      {"text after first equals", "[Tone]\r\nF1=a=b \r\n", "Tone", "F1", "a=b"},
      {"blanks inside value kept", "[G]\r\nComment= a  b \r\n", "G", "Comment", "a  b"},
      {"empty value", "[Tone]\r\nPhase=\r\n", "Tone", "Phase", "<default>"},
      {"blank value", "[Tone]\r\nPhase=   \r\n", "Tone", "Phase", "<default>"},
      {"missing key", "[Tone]\r\nOn=1\r\n", "Tone", "Phase", "<default>"},
      {"missing section", "[Noise]\r\nPhase=3\r\n", "Tone", "Phase", "<default>"},
      {"key of another section", "[Noise]\r\nLevel=5\r\n[Tone]\r\nOn=1\r\n", "Tone", "Level",
       "<default>"},
      {"first of two keys", "[Tone]\r\nLevel=1\r\nLevel=2\r\n", "Tone", "Level", "1"},
      {"first of two keys, empty", "[Tone]\r\nPhase=\r\nPhase=3\r\n", "Tone", "Phase",
       "<default>"},
      {"first of two sections", "[Tone]\r\nOn=1\r\n[Tone]\r\nLevel=2\r\n", "Tone", "Level",
       "<default>"},
      {"key before any section", "Level=4\r\n[Tone]\r\n", "Tone", "Level", "<default>"},
      {"line feeds only", "[Tone]\nOn=1\nLevel=7\n", "Tone", "Level", "7"},
      {"no final line end", "[Tone]\r\nLevel=7", "Tone", "Level", "7"},
      {"key name is not a prefix", "[Tone]\r\nLevels=7\r\n", "Tone", "Level", "<default>"},
      {"section name is not a prefix", "[Tones]\r\nLevel=7\r\n", "Tone", "Level", "<default>"},
      {"line without equals", "[Tone]\r\nLevel\r\nLevel=8\r\n", "Tone", "Level", "8"},
      {"windows-1252 value", "[G]\r\nComment=\xE9t\xE9 \x80 \x81\r\n", "G", "Comment",
       "\u00E9t\u00E9 \u20AC \u0081"},
      {"empty file", "", "Tone", "Level", "<default>"},
  };
  for (const ReadCase& c : cases) {
    // The one-off lookup and the parsed ProfileText run through the same table, so a rule changed
    // in one of them has to change in the other.
    EXPECT_EQ(ProfileValueFromText(c.file, c.section, c.key, "<default>"), c.expected) << c.name;
    EXPECT_EQ(ProfileText(c.file).Value(c.section, c.key, "<default>"), c.expected) << c.name;
  }
}

TEST(ProfileText, ReadsEveryKeyOfAFileAsOneLookupAtATimeDoes) {
  // Packs the awkward cases into one text: a key before any section, keys repeated in another
  // case, an empty value, sections that come twice and a section line without its closing bracket.
  const std::string file =
      "Level=0\r\n[Tone]\r\nOn=1\r\nlevel= 5 \r\nLEVEL=6\r\nPhase=\r\n[noise]\r\nOn=0\r\n"
      "[TONE]\r\nF1=300\r\n[Noise]\r\nSlope=4\r\n[ General ]\r\nComment=\xE9t\xE9\r\n"
      "[Noise\r\nSlope=9\r\n";
  const ProfileText text(file);
  // Six sections times eight keys give 48 lookups, including empty and absent names. The loop
  // demands agreement, not particular values; the two checks after it pin those down.
  for (const char* section : {"Tone", "tone", "Noise", "General", "Other", ""}) {
    for (const char* key : {"On", "Level", "level", "Phase", "F1", "Slope", "Comment", ""}) {
      EXPECT_EQ(text.Value(section, key, "<default>"),
                ProfileValueFromText(file, section, key, "<default>"))
          << section << "/" << key;
    }
  }
  // "level= 5 " comes first and wins over "LEVEL=6", with its blanks trimmed.
  EXPECT_EQ(text.Value("tone", "LEVEL", ""), "5");
  EXPECT_EQ(text.Value("General", "Comment", ""), "\u00E9t\u00E9");
}

TEST(ProfileValueFromText, ReadsAtMost254CharactersOfTheTrimmedValue) {
  const std::string value(300, 'x');
  // The three leading blanks must not use up any of the 254 characters: trimming comes before
  // cutting.
  const std::string file = "[General]\r\nComment=   " + value + "  \r\n";
  EXPECT_EQ(ProfileValueFromText(file, "General", "Comment", ""), value.substr(0, 254));
  // Characters, not UTF-8 bytes: 254 accented letters come back whole.
  const std::string accented = "[General]\r\nComment=" + std::string(300, '\xE9') + "\r\n";
  const std::string read = ProfileValueFromText(accented, "General", "Comment", "");
  // The accented letter takes one byte in the file and two in UTF-8, so 254 characters make 508
  // bytes. Cutting at 254 bytes would return 127 letters.
  EXPECT_EQ(read.size(), 2 * 254u);
  EXPECT_EQ(Utf8ToWindows1252(read), std::string(254, '\xE9'));
}

struct WriteCase {
  std::string_view name;
  std::string_view before;
  std::string_view section, key, value;
  std::string_view after;
};

TEST(SetProfileValueInText, ChangesOnlyTheLineOfTheKey) {
  // A replaced line is written anew as key=value in the caller's spelling and keeps its line end,
  // so "  level = 1 " becomes "Level=5". A new key goes after the last key of the first matching
  // section, ahead of blank or comment lines, and ends in \r\n. In a value, each line break
  // character turns into a blank, so \r\n leaves two, and a character the code page lacks turns
  // into a question mark.
  const std::vector<WriteCase> cases = {
      {"new file", "", "Tone", "Level", "5", "[Tone]\r\nLevel=5\r\n"},
      {"replaced where it stands", "[Tone]\r\nLevel=1\r\nF1=2\r\n", "Tone", "Level", "5",
       "[Tone]\r\nLevel=5\r\nF1=2\r\n"},
      {"own line end kept", "[Tone]\nLevel=1\nF1=2\n", "Tone", "Level", "5",
       "[Tone]\nLevel=5\nF1=2\n"},
      {"blanks and case of the old line", "[tone]\r\n  level = 1 \r\n", "Tone", "Level", "5",
       "[tone]\r\nLevel=5\r\n"},
      {"last line without line end replaced", "[Tone]\r\nLevel=1", "Tone", "Level", "5",
       "[Tone]\r\nLevel=5"},
      {"missing key after the last key, before blank lines",
       "[Tone]\r\nOn=1\r\n\r\n[Noise]\r\nOn=0\r\n", "Tone", "Level", "5",
       "[Tone]\r\nOn=1\r\nLevel=5\r\n\r\n[Noise]\r\nOn=0\r\n"},
      {"missing key before a trailing comment line", "[Tone]\r\nOn=1\r\n; noise\r\n[Noise]\r\n",
       "Tone", "Level", "5", "[Tone]\r\nOn=1\r\nLevel=5\r\n; noise\r\n[Noise]\r\n"},
      {"missing key in a section without keys", "[Tone]\r\n\r\n[Noise]\r\n", "Tone", "Level",
       "5", "[Tone]\r\nLevel=5\r\n\r\n[Noise]\r\n"},
      {"missing key after a last line without line end", "[Tone]\r\nOn=1", "Tone", "Level", "5",
       "[Tone]\r\nOn=1\r\nLevel=5\r\n"},
      {"missing key after a section line without line end", "[Tone]", "Tone", "Level", "5",
       "[Tone]\r\nLevel=5\r\n"},
      {"missing section at the end", "[Noise]\r\nOn=0\r\n\r\n", "Tone", "Level", "5",
       "[Noise]\r\nOn=0\r\n\r\n[Tone]\r\nLevel=5\r\n"},
      {"missing section after a last line without line end", "[Noise]\r\nOn=0", "Tone",
       "Level", "5", "[Noise]\r\nOn=0\r\n[Tone]\r\nLevel=5\r\n"},
      {"first of two sections", "[Tone]\r\nOn=1\r\n[Tone]\r\nLevel=2\r\n", "Tone", "Level",
       "5", "[Tone]\r\nOn=1\r\nLevel=5\r\n[Tone]\r\nLevel=2\r\n"},
      {"first of two keys", "[Tone]\r\nLevel=1\r\nLevel=2\r\n", "Tone", "Level", "5",
       "[Tone]\r\nLevel=5\r\nLevel=2\r\n"},
      {"same key in another section untouched", "[Noise]\r\nLevel=1\r\n", "Tone", "Level", "5",
       "[Noise]\r\nLevel=1\r\n[Tone]\r\nLevel=5\r\n"},
      {"empty value", "[G]\r\nComment=old\r\n", "G", "Comment", "", "[G]\r\nComment=\r\n"},
      {"value written raw", "", "G", "Comment", "  a b  ", "[G]\r\nComment=  a b  \r\n"},
      {"line breaks cannot add lines", "", "G", "Comment", "a\r\n[Tone]\nOn=0",
       "[G]\r\nComment=a  [Tone] On=0\r\n"},
      {"windows-1252 value", "", "G", "Comment", "\u00E9 \u20AC \u2603",
       "[G]\r\nComment=\xE9 \x80 ?\r\n"},
      {"other bytes kept", "; head\xE9\r\n[G]\r\nX = 1\r\nComment=1\r\nY\r\n", "G", "Comment",
       "2", "; head\xE9\r\n[G]\r\nX = 1\r\nComment=2\r\nY\r\n"},
  };
  for (const WriteCase& c : cases) {
    // The complete text is compared, so a change to any other line, comment or line end shows up
    // as well.
    EXPECT_EQ(SetProfileValueInText(std::string(c.before), c.section, c.key, c.value), c.after)
        << c.name;
  }
}

TEST(SetProfileValueInText, WrittenValuesReadBack) {
  // Uses bare line feeds and leaves the last line open, so the first insertion has to end that
  // line before adding its own.
  std::string file = "; made by hand\n[Tone]\nOn=1";
  file = SetProfileValueInText(file, "Tone", "Level", "99");
  file = SetProfileValueInText(file, "Noise", "Level", "12");
  // Finds the key despite the different case. The key takes the caller's spelling "on", while the
  // section line keeps its old one.
  file = SetProfileValueInText(file, "tone", "on", "0");
  // The first two lines keep their bare line feeds; the lines that were ended or added by the
  // calls have \r\n.
  EXPECT_EQ(file, "; made by hand\n[Tone]\non=0\r\nLevel=99\r\n[Noise]\r\nLevel=12\r\n");
  EXPECT_EQ(ProfileValueFromText(file, "Tone", "On", ""), "0");
  EXPECT_EQ(ProfileValueFromText(file, "Tone", "Level", ""), "99");
  EXPECT_EQ(ProfileValueFromText(file, "Noise", "Level", ""), "12");
}

TEST(Windows1252, EveryByteSurvivesTheRoundTripThroughUtf8) {
  std::string all;
  // Counts in an int because a char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
  // Five of these bytes, 81, 8D, 8F, 90 and 9D, have no character in the code page. They map to
  // the control characters of the same number, without which the round trip would lose them.
  EXPECT_EQ(Windows1252ToUtf8("\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFF"),
            "\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0\u00E9\u00FF");
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"\u2603", "?"},                 // snowman
      {"\U0001F941", "?"},             // drum, four bytes
      {"\u0080", "?"},                 // byte 0x80 means the euro sign
      {"\u0178\u2122", "\x9F\x99"},
      {"\xC3", "?"},                   // cut sequence
      {"\xC0\xAF", "??"},              // overlong "/"
      {"\xE0\x80\xAF", "???"},         // overlong "/"
      {"a\xFF" "b", "a?b"},
      {"\xE2\x82", "??"},
  };
  for (const auto& [utf8, bytes] : cases) EXPECT_EQ(Utf8ToWindows1252(utf8), bytes);
}

class ProfileFileTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return (dir_ / name).string(); }
  static void WriteRaw(const std::string& path, std::string_view bytes) {
    // Binary mode and a temporary stream: the bytes go out unchanged and the file is closed before
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadRaw(const std::string& path) {
    std::string bytes;
    // Reads through the function the library offers, so a failed read is reported here with its
    // path and returns an empty string.
    EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
    return bytes;
  }
  size_t EntryCount() const {
    // Counts whatever is in the directory, hidden names included, so a forgotten temporary file
    // raises the number.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  testing::TempDir temp_{"boomforge-profile-"};
  // Refers to the path of temp_, which therefore has to be declared first.
  const fs::path& dir_ = temp_.path();
};

TEST_F(ProfileFileTest, WriteCreatesTheFileAndReadFindsTheValue) {
  const std::string path = Path("new.bf");
  // The file does not exist yet, and reading it gives the default rather than an error.
  EXPECT_EQ(ReadProfileValue(path, "Tone", "Level", "128"), "128");
  EXPECT_TRUE(WriteProfileValue(path, "Tone", "Level", "77"));
  EXPECT_TRUE(WriteProfileValue(path, "General", "Comment", "Zo\u00EB"));
  // The two UTF-8 bytes of the last letter are stored as the single byte EB, and the second
  // section is added behind the first.
  EXPECT_EQ(ReadRaw(path), "[Tone]\r\nLevel=77\r\n[General]\r\nComment=Zo\xEB\r\n");
  EXPECT_EQ(ReadProfileValue(path, "tone", "LEVEL", "128"), "77");
  EXPECT_EQ(ReadProfileValue(path, "General", "Comment", ""), "Zo\u00EB");
  EXPECT_EQ(EntryCount(), 1u);  // no temporary file left behind
}

TEST_F(ProfileFileTest, ReplacementKeepsThePermissionBits) {
  const std::string path = Path("kept.bf");
  WriteRaw(path, "[Tone]\r\nLevel=1\r\n");
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a match
  // shows that the bits were carried over.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(ReplaceFileAtomically(path, "[Tone]\r\nLevel=2\r\n"));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReadRaw(path), "[Tone]\r\nLevel=2\r\n");
}

TEST_F(ProfileFileTest, ReadOnlyFileOrDirectoryIsLeftAsItWas) {
  const std::string old = "[Tone]\r\nLevel=1\r\n";
  const std::string file = Path("locked.bf");
  WriteRaw(file, old);
  // The directory is still writable here, so a rename could replace the file; the refusal has to
  // come from looking at the file's own permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(WriteProfileValue(file, "Tone", "Level", "2"));
  EXPECT_EQ(ReadRaw(file), old);
  // Gives the file its write bit back, so that the next refusals are due to the directory alone.
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);

  // Without write permission on the directory, no entry can be created or renamed in it. This
  // applies to ordinary users, not to root.
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(WriteProfileValue(file, "Tone", "Level", "2"));
  EXPECT_FALSE(WriteProfileValue(Path("new.bf"), "Tone", "Level", "2"));
  // Restored before the fixture ends, because deleting the files inside needs write permission on
  // the directory.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(ReadRaw(file), old);
  // The one entry is the old file: neither new.bf nor a temporary file was created.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ProfileFileTest, PathsThatAreNoRegularFileAreNeitherReadNorReplaced) {
  const std::string sub = Path("kit");
  fs::create_directory(sub);
  // A marker value: it shows that a failed read leaves the caller's string alone.
  std::string bytes = "unchanged";
  EXPECT_FALSE(ReadFileBytes(sub, bytes));
  EXPECT_EQ(bytes, "unchanged");
  EXPECT_FALSE(ReplaceFileAtomically(sub, "x"));
  EXPECT_TRUE(fs::is_directory(sub));

  const std::string fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileBytes(fifo, bytes));  // returns at once instead of waiting for a writer
  // A path that cannot be read gives the default, just as a missing file does.
  EXPECT_EQ(ReadProfileValue(fifo, "General", "Version", "none"), "none");

  EXPECT_FALSE(ReadFileBytes(Path("missing.bf"), bytes));
  // Here a missing file counts as success with no bytes, and the marker is cleared. ReadFileBytes
  // calls the same path a failure.
  EXPECT_TRUE(ReadFileBytesOrEmpty(Path("missing.bf"), bytes));
  EXPECT_EQ(bytes, "");
  // Missing parent directories are not created on the way.
  EXPECT_FALSE(WriteProfileValue(Path("no/such/dir.bf"), "Tone", "Level", "1"));
}

TEST_F(ProfileFileTest, ASymbolicLinkIsReplacedByTheFileAndItsTargetStaysAsItWas) {
  const std::string target = Path("target.bf");
  const std::string link = Path("link.bf");
  WriteRaw(target, "[Tone]\r\nLevel=1\r\n");
  fs::create_symlink(target, link);
  EXPECT_TRUE(WriteProfileValue(link, "Tone", "Level", "3"));
  // is_symlink looks at the entry itself, so this shows that a file took the link's place.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadRaw(link), "[Tone]\r\nLevel=3\r\n");
  // The old value proves that nothing was written through the link.
  EXPECT_EQ(ReadRaw(target), "[Tone]\r\nLevel=1\r\n");
}

}  // namespace
}  // namespace boomforge
