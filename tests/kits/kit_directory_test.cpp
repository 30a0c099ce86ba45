// SPDX-License-Identifier: MIT
#include "kits/kit_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;

// Exercises kit listing, lookup, creation and deletion against real files and folders, plus the
// name rules that need no disk. Each fixture test builds its folders below a temporary root, calls
// the library on them, then checks both the returned values and what is left on disk. Lists are
// compared whole and in order, so a wrong sort fails as surely as a missing entry. Several tests
// put names differing only in case side by side, which needs a case-sensitive file system.
class KitDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = temp_.path(); }

  // An existing folder is no error here, and missing parents are made as well.
  fs::path MakeKit(const std::string& name) {
    fs::create_directories(root_ / name);
    return root_ / name;
  }
  // Opening the stream truncates, so a second call on the same path replaces the content and can
  // shrink a file. The parent folder must exist, because a failed open goes unreported.
  static void Touch(const fs::path& path, size_t bytes = 0) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
  }
  static std::vector<std::string> Displays(const std::vector<KitEntry>& entries) {
    std::vector<std::string> out;
    for (const KitEntry& e : entries) out.push_back(e.display);
    return out;
  }

  testing::TempDir temp_{"boomforge-kits-"};
  fs::path root_;
};

TEST_F(KitDirectoryTest, SoundAndWavOnlyEntriesWhateverTheCaseOfTheFiles) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> displays;
  };
  // A trailing blank in the display marks a sound that has a WAV but no .bf file: SNARE.WAV alone
  // gives "Snare ". In the last row ".bf" has no name before the extension, and "x.bfx" and
  // README.txt have other extensions, so none of them is listed.
  const std::vector<Case> cases = {
      {{"KICK1.BF", "KICK1.WAV", "SNARE.WAV"}, {"Kick1", "Snare "}},
      {{"kick1.bf", "kick1.wav", "snare.wav"}, {"Kick1", "Snare "}},
      {{"Kick1.Bf", "Kick1.Wav", "sNaRe.wAv"}, {"Kick1", "Snare "}},
      {{"kick1.BF", "KICK1.wav"}, {"Kick1"}},
      {{"hat.bf", "Clap.WAV", "bass.bf", "README.txt", ".bf", "x.bfx"}, {"Bass", "Clap ", "Hat"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    // A new folder for each row keeps the files of one row out of the next.
    const fs::path kit = MakeKit("kit" + std::to_string(index++));
    for (const std::string& f : c.files) Touch(kit / f);
    EXPECT_EQ(Displays(ListKitEntries(kit)), c.displays) << kit;
  }
}

TEST_F(KitDirectoryTest, EntriesKeepTheNamesOnDisk) {
  const fs::path kit = MakeKit("rock");
  Touch(kit / "KICK1.BF");
  Touch(kit / "kick1.Wav");
  Touch(kit / "SNARE.WAV");
  Touch(kit / "tom.bf");
  fs::create_directory(kit / "dir.bf");  // a directory is no sound

  const std::vector<KitEntry> entries = ListKitEntries(kit);
  ASSERT_EQ(entries.size(), 3u);
  // The name is a tidied form, while soundFile and wavFile keep the spelling on disk, without
  // which the files could not be opened or deleted where case matters.
  EXPECT_EQ(entries[0].name, "Kick1");
  EXPECT_FALSE(entries[0].wavOnly);
  EXPECT_EQ(entries[0].soundFile, "KICK1.BF");
  EXPECT_EQ(entries[0].wavFile, "kick1.Wav");
  EXPECT_EQ(entries[1].display, "Snare ");
  EXPECT_EQ(entries[1].name, "Snare");
  EXPECT_TRUE(entries[1].wavOnly);
  EXPECT_EQ(entries[1].soundFile, "");
  EXPECT_EQ(entries[1].wavFile, "SNARE.WAV");
  EXPECT_EQ(entries[2].display, "Tom");
  EXPECT_EQ(entries[2].wavFile, "");

  // The lookup ignores case and takes a name without extension; an empty result means no WAV.
  EXPECT_EQ(FindWavFile(kit, "KICK1"), "kick1.Wav");
  EXPECT_EQ(FindWavFile(kit, "Tom"), "");
  // Entries are found by display, blank included, so "Snare" misses the WAV-only entry shown as
  // "Snare ".
  ASSERT_TRUE(FindKitEntry(kit, "Snare ").has_value());
  EXPECT_EQ(FindKitEntry(kit, "Snare ")->wavFile, "SNARE.WAV");
  EXPECT_FALSE(FindKitEntry(kit, "Snare").has_value());
}

TEST_F(KitDirectoryTest, ALinkCountsAsWhatItLeadsTo) {
  const fs::path kit = MakeKit("linked");
  const fs::path elsewhere = MakeKit("elsewhere");
  Touch(elsewhere / "real.bf");
  Touch(elsewhere / "real.wav");
  // The entry takes its name from the link, not from the target: kick.bf is expected below, never
  // real.bf.
  fs::create_symlink(elsewhere / "real.bf", kit / "kick.bf");
  fs::create_symlink(elsewhere / "real.wav", kit / "kick.wav");
  fs::create_symlink(elsewhere / "gone.wav", kit / "snare.wav");  // leads nowhere
  fs::create_directory_symlink(elsewhere, kit / "tom.bf");        // a directory

  const std::vector<KitEntry> entries = ListKitEntries(kit);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].soundFile, "kick.bf");
  EXPECT_EQ(entries[0].wavFile, "kick.wav");
}

TEST_F(KitDirectoryTest, EntriesSortCaseInsensitivelyAsTheListDoes) {
  const fs::path kit = MakeKit("k");
  for (const char* f : {"zap.bf", "B.WAV", "a10.bf", "A2.bf", "snare1.bf", "Snare.wav"}) {
    Touch(kit / f);
  }
  // Digits compare as characters, so "A10" comes before "A2". The blank of a WAV-only entry takes
  // part too and sorts below '1', which puts "Snare " before "Snare1".
  EXPECT_EQ(Displays(ListKitEntries(kit)),
            (std::vector<std::string>{"A10", "A2", "B ", "Snare ", "Snare1", "Zap"}));
}

TEST_F(KitDirectoryTest, KitsAreSubdirectoriesSortedAndShownInUpperCase) {
  MakeKit("rock");
  MakeKit("Jazz");
  MakeKit("ambient");
  Touch(root_ / "boomforge");
  Touch(root_ / "loose.bf");
  Touch(root_ / "BoomFrg~.tmp");
  fs::create_directory_symlink(root_ / "rock", root_ / "linked");

  // Names come back as spelled on disk but sorted without regard to case; plain byte order would
  // put "Jazz" ahead of "ambient". Loose files are left out, and a link to a folder counts as a
  // kit.
  EXPECT_EQ(ListKits(root_), (std::vector<std::string>{"ambient", "Jazz", "linked", "rock"}));
  EXPECT_EQ(KitDisplayName("rock"), "ROCK");
  EXPECT_EQ(KitDisplayName("Jazz"), "JAZZ");

  // Turns the upper-case name shown to the user back into the folder's real path.
  EXPECT_EQ(ResolveKit(root_, "ROCK"), root_ / "rock");
  EXPECT_EQ(ResolveKit(root_, "jazz"), root_ / "Jazz");
  EXPECT_EQ(ResolveKit(root_, "BOOMFORGE"), std::nullopt);  // a file is no kit
  EXPECT_EQ(ResolveKit(root_, "POP"), std::nullopt);
  // The parent folder does exist, so this must be refused because of its name.
  EXPECT_EQ(ResolveKit(root_, ".."), std::nullopt);
  // A missing folder reads as an empty one.
  EXPECT_TRUE(ListKits(root_ / "missing").empty());
  EXPECT_TRUE(ListKitEntries(root_ / "missing").empty());
}

TEST_F(KitDirectoryTest, ResolveKitPrefersTheExactSpelling) {
  MakeKit("rock");
  MakeKit("ROCK");
  // Both folders match when case is ignored, so only the preference for an exact match makes these
  // two results differ.
  EXPECT_EQ(ResolveKit(root_, "ROCK"), root_ / "ROCK");
  EXPECT_EQ(ResolveKit(root_, "rock"), root_ / "rock");
}

TEST(KitWavIndex, FindsTheExactNameFirstThenTheFirstInByteOrderAndFollowsChanges) {
  KitWavIndex wavs;
  for (const char* name : {"kick.WAV", "KICK.wav", "Kick.wav", "snare.bf", "Snare.wav"}) {
    wavs.Add(name);
  }
  // An exact match concerns the part before the extension: "kick" finds kick.WAV. With no exact
  // match the lowest name in byte order wins, and capitals sort first, so "kIcK" gives KICK.wav,
  // then Kick.wav once that is removed.
  EXPECT_EQ(wavs.Find("Kick"), "Kick.wav");
  EXPECT_EQ(wavs.Find("kick"), "kick.WAV");
  EXPECT_EQ(wavs.Find("kIcK"), "KICK.wav");
  EXPECT_EQ(wavs.Find("SNARE"), "Snare.wav");
  EXPECT_EQ(wavs.Find("hat"), "");
  wavs.Remove("KICK.wav");
  EXPECT_EQ(wavs.Find("kIcK"), "Kick.wav");
  wavs.Remove("Snare.wav");
  // snare.bf was added too, but it is no WAV and is never found.
  EXPECT_EQ(wavs.Find("Snare"), "");
  wavs.Add("hat.wav");
  // Adding a name twice counts once, so a single Remove is enough.
  wavs.Add("hat.wav");
  wavs.Remove("hat.wav");
  EXPECT_EQ(wavs.Find("hat"), "");
}

TEST(KitNames, PlainNames) {
  for (const char* name : {"drums", "Kick 1", "a.b", "..."}) EXPECT_TRUE(IsPlainName(name)) << name;
  for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "/"}) {
    EXPECT_FALSE(IsPlainName(name)) << name;
  }
  // The explicit length keeps the zero byte in the string; without it the literal would end after
  // "a".
  EXPECT_FALSE(IsPlainName(std::string("a\0b", 3)));
  EXPECT_EQ(CapitaliseName("KICK1"), "Kick1");
  EXPECT_EQ(CapitaliseName("sNARE"), "Snare");
  EXPECT_EQ(CapitaliseName(""), "");
}

TEST_F(KitDirectoryTest, WavSizeSumsKibibytesAndRounds) {
  const fs::path kit = MakeKit("k");
  EXPECT_EQ(KitWavSize(kit), "0k");
  Touch(kit / "a.bf", 5000);
  EXPECT_EQ(KitWavSize(kit), "0k");
  // Together 1324 + 300 = 1624 bytes, or 1.59 KiB, which rounds to 2. Rounding each file first
  // would give 1 + 0 = 1, so this pins down that the sum is rounded.
  Touch(kit / "a.wav", 1024 + 300);  // 1.29
  Touch(kit / "B.WAV", 300);         // 0.29: the fractions add up to 1.59
  EXPECT_EQ(KitWavSize(kit), "2k");
  Touch(kit / "B.WAV", 100);  // 1.39
  EXPECT_EQ(KitWavSize(kit), "1k");
  EXPECT_EQ(KitWavSize(root_ / "missing"), "0k");
}

TEST_F(KitDirectoryTest, DeleteFileOfEachKind) {
  const fs::path kit = MakeKit("k");
  Touch(kit / "KICK1.BF");
  Touch(kit / "kick1.wav");
  Touch(kit / "SNARE.WAV");
  Touch(kit / "Tom.bf");
  // This list is taken once and used throughout: 0 is Kick1, 1 is "Snare ", 2 is Tom. The indices
  // stay valid because later deletions do not touch the vector.
  const std::vector<KitEntry> entries = ListKitEntries(kit);
  ASSERT_EQ(entries.size(), 3u);

  EXPECT_TRUE(DeleteSoundFiles(kit, entries[1]));  // "Snare ": its WAV only
  EXPECT_EQ(Displays(ListKitEntries(kit)), (std::vector<std::string>{"Kick1", "Tom"}));

  EXPECT_TRUE(DeleteSoundFiles(kit, entries[0]));  // both files of Kick1
  EXPECT_FALSE(fs::exists(kit / "KICK1.BF"));
  EXPECT_FALSE(fs::exists(kit / "kick1.wav"));

  // False means that some step failed, not that nothing was deleted.
  EXPECT_FALSE(DeleteSoundFiles(kit, entries[2]));  // no WAV: a failed step
  EXPECT_FALSE(fs::exists(kit / "Tom.bf"));         // the sound file is gone all the same
  EXPECT_TRUE(ListKitEntries(kit).empty());

  EXPECT_FALSE(DeleteSoundFiles(kit, entries[0]));  // already gone
}

TEST_F(KitDirectoryTest, DeleteFileBuildsNoPathFromAnUncheckedName) {
  const fs::path kit = MakeKit("k");
  // These files exist where the forged names lead, so a refusal cannot be mistaken for a file that
  // was not found.
  Touch(root_ / "outside.bf");
  Touch(root_ / "outside.wav");
  KitEntry forged;
  forged.name = "../outside";
  forged.display = forged.name;
  forged.soundFile = "../outside.bf";
  EXPECT_FALSE(DeleteSoundFiles(kit, forged));
  forged.wavOnly = true;
  forged.wavFile = "../outside.wav";
  EXPECT_FALSE(DeleteSoundFiles(kit, forged));
  EXPECT_TRUE(fs::exists(root_ / "outside.bf"));
  EXPECT_TRUE(fs::exists(root_ / "outside.wav"));
}

TEST_F(KitDirectoryTest, NewKit) {
  // The program folder sits one level below the root, so that a kit made from "../x" would show up
  // as x in the root, where it is looked for below.
  const fs::path program = MakeKit("program");
  EXPECT_TRUE(CreateKit(program, "drums"));
  EXPECT_TRUE(fs::is_directory(program / "drums"));
  EXPECT_EQ(ResolveKit(program, "DRUMS"), program / "drums");
  EXPECT_TRUE(ListKitEntries(program / "drums").empty());

  EXPECT_FALSE(CreateKit(program, "drums"));  // exists already
  EXPECT_TRUE(fs::is_directory(program / "drums"));

  for (const char* name : {"../x", "a/b", "", ".."}) {
    EXPECT_FALSE(CreateKit(program, name)) << name;
  }
  EXPECT_FALSE(fs::exists(root_ / "x"));
  EXPECT_FALSE(fs::exists(program / "a"));
  EXPECT_EQ(ListKits(program), (std::vector<std::string>{"drums"}));

  EXPECT_FALSE(CreateKit(root_ / "missing" / "deeper", "kit"));
}

TEST_F(KitDirectoryTest, DeleteWavsGoesOnPastAMissingWavAndKeepsWavOnlyEntries) {
  const fs::path kit = MakeKit("k");
  Touch(kit / "a.bf");
  Touch(kit / "A.WAV");
  Touch(kit / "b.bf");  // no WAV
  Touch(kit / "c.BF");
  Touch(kit / "c.wav");
  Touch(kit / "lonely.wav");
  const std::vector<KitEntry> entries = ListKitEntries(kit);

  // b.bf has no WAV, which makes the result false, yet c.wav, later in the list, must still go.
  // lonely.wav stays because it is all there is of that sound.
  EXPECT_FALSE(DeleteKitWavs(kit, entries));
  EXPECT_FALSE(fs::exists(kit / "A.WAV"));
  EXPECT_FALSE(fs::exists(kit / "c.wav"));
  EXPECT_TRUE(fs::exists(kit / "lonely.wav"));
  EXPECT_TRUE(fs::exists(kit / "a.bf"));
  EXPECT_TRUE(fs::exists(kit / "b.bf"));
  EXPECT_TRUE(fs::exists(kit / "c.BF"));
}

TEST_F(KitDirectoryTest, DeleteWavsFindsWavsWrittenSinceTheListWasFilled) {
  const fs::path kit = MakeKit("k");
  Touch(kit / "a.bf");
  const std::vector<KitEntry> entries = ListKitEntries(kit);
  Touch(kit / "A.wav");  // e.g. generated after listing
  // The entry was listed with no WAV, so the deletion has to look in the folder again, and ignore
  // case to match A.wav to a.bf.
  EXPECT_TRUE(DeleteKitWavs(kit, entries));
  EXPECT_FALSE(fs::exists(kit / "A.wav"));
}

}  // namespace
}  // namespace boomforge
