// SPDX-License-Identifier: MIT
#include "kits/save_protocol.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kits/sound_saving.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Checks how a sound and its WAV are saved into a kit folder, from the choice of file names to the
// final copy. A table drives SaveSoundToKit through hooks that stand in for the user, the renderer
// and the player, and compares the outcome, the hooks called and the files left behind.
// FindSaveTargets and CopyFileSafely are then tested on their own. Each test, and each table row,
// works in a fresh temporary folder.
const std::string kOldWav = "RIFF an older wave";
// Differs from kOldWav, so a file's content alone tells whether the rendered WAV reached it.
const std::string kRendered = "RIFF the sound as rendered";

// Regular files of a directory, sorted; directories standing in a file's way are left out.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir))
    if (item.is_regular_file()) names.push_back(item.path().filename().string());
  // A directory is listed in no fixed order. Sorting is by byte, capitals first, so the tables
  // must list SNARE.WAV before Snare.bf.
  std::sort(names.begin(), names.end());
  return names;
}

struct SaveCase {
  const char* what;
  std::vector<std::string> before;   // files of the kit, each holding kOldWav
  std::string blocked;               // a directory in the way of this file
  // As the user typed it; the overwrite question must carry it as its title, in this spelling.
  std::string name;
  bool answer;                       // to "Overwrite WAV file?"
  bool renders;                      // whether the render succeeds
  SaveOutcome outcome;
  // Expected only where a WAV stands without its sound file; if both are there, the save goes
  // ahead unasked.
  bool asked;
  bool rendered;                     // whether the render was asked for
  std::vector<std::string> after;
  std::string soundFile;             // written, "" for none
  std::string newWav;                // holds the rendered WAV afterwards, "" for none
};

TEST(SaveProtocol, WritesTheSoundAndItsWavOrNeverAWavThatDoesNotMatch) {
  using O = SaveOutcome;
  // In "WAV only, OK" the name Snare meets SNARE.WAV: the question comes up, the sound goes into a
  // new Snare.bf and the render into the WAV under its old spelling. Where the render fails, the
  // sound file is still written and the old WAV is deleted, since it would no longer match. Where
  // the sound file cannot be written, the old WAV stays, although the render has already run.
  const SaveCase cases[] = {
      {"new name", {}, "", "boom", true, true, O::kSaved, false, true,
       {"boom.bf", "boom.wav"}, "boom.bf", "boom.wav"},
      {"WAV only, OK", {"SNARE.WAV"}, "", "Snare", true, true, O::kSaved, true, true,
       {"SNARE.WAV", "Snare.bf"}, "Snare.bf", "SNARE.WAV"},
      {"WAV only, Cancel", {"SNARE.WAV"}, "", "Snare", false, true, O::kDeclined, true, false,
       {"SNARE.WAV"}, "", ""},
      {"both, any case", {"KICK1.BF", "KICK1.WAV"}, "", "kick1", false, true, O::kSaved, false,
       true, {"KICK1.BF", "KICK1.WAV"}, "KICK1.BF", "KICK1.WAV"},
      {"render fails: the stale WAV goes", {"boom.bf", "BOOM.WAV"}, "", "boom", true, false,
       O::kFailed, false, true, {"boom.bf"}, "boom.bf", ""},
      {"sound file blocked: the old WAV stays", {"BOOM.WAV"}, "boom.bf", "boom", true, true,
       O::kFailed, true, true, {"BOOM.WAV"}, "", ""},
      {"WAV blocked", {}, "boom.wav", "boom", true, true, O::kFailed, false, true, {"boom.bf"},
       "boom.bf", ""},
      {"no name", {"boom.bf"}, "", "", true, true, O::kNothing, false, false, {"boom.bf"}, "", ""},
      {"not a plain name", {}, "", "..", true, true, O::kRefused, false, false, {}, "", ""},
      {"a separator", {}, "", "a/b", true, true, O::kRefused, false, false, {}, "", ""},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    const fs::path kit = home.path() / "rock";
    fs::create_directories(kit);
    for (const std::string& file : c.before) WriteFile(kit / file, kOldWav);
    // The inner folder keeps the blocking directory from being empty, so a plain remove cannot
    // clear it away.
    if (!c.blocked.empty()) fs::create_directories(kit / c.blocked / "inside");
    // Lies beside the kit, not in it, so Files(kit) does not list it.
    const fs::path temp = home.path() / "BoomFrg~.tmp";
    WriteFile(temp, kRendered);

    SoundParameters sound;
    // A marker that is looked for in the written sound file below.
    sound.comment = "saved";
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    bool asked = false, rendered = false;
    int stops = 0;
    SaveHooks hooks;
    hooks.ask = [&](const std::string& text, const std::string& title) {
      asked = true;
      EXPECT_EQ(text, "Overwrite WAV file?");
      EXPECT_EQ(title, c.name);
      return c.answer;
    };
    hooks.renderIfChanged = [&] {
      rendered = true;
      return c.renders;
    };
    hooks.stopSound = [&] { ++stops; };

    const SaveResult result = SaveSoundToKit(kit, c.name, sound, envelopes, temp, hooks);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(rendered, c.rendered);
    // Follows the render being asked for, not its success: a failed render also stops the sound
    // once, a declined save does not.
    EXPECT_EQ(stops, c.rendered ? 1 : 0);  // a playing sound stops before the copy
    EXPECT_EQ(Files(kit), c.after);
    EXPECT_EQ(result.soundFile, c.soundFile.empty() ? fs::path() : kit / c.soundFile);
    if (!c.soundFile.empty()) {
      EXPECT_NE(ReadFile(kit / c.soundFile).find("Comment=saved"), std::string::npos);
    }
    // Compares two truths: the file named newWav must hold the render and no other file may. With
    // newWav empty, no file may hold it.
    for (const std::string& file : c.after)
      EXPECT_EQ(ReadFile(kit / file) == kRendered, file == c.newWav) << file;
  }
}

TEST(SaveProtocol, WithoutAKitNothingIsWrittenOrRendered) {
  TempDir home;
  bool rendered = false;
  SaveHooks hooks;
  // The assignment notes the call and also returns true as the hook's answer.
  hooks.renderIfChanged = [&] { return rendered = true; };
  const SaveResult result = SaveSoundToKit(std::nullopt, "boom", SoundParameters{},
                                           EnvelopeTable{}, home.path() / "BoomFrg~.tmp", hooks);
  EXPECT_EQ(result.outcome, SaveOutcome::kRefused);
  EXPECT_FALSE(rendered);
  // The temporary WAV was not created here either, so even a single stray file would show.
  EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST(SoundSaving, TargetsAreTheNamesOnDiskWhateverTheirCase) {
  struct Case {
    std::vector<std::string> files;
    std::string name;
    std::string sound;
    std::string wav;
    bool ask;
  };
  // An existing sound file also sets the spelling of a new WAV: Hat.bf with the name HAT gives
  // Hat.wav. When two files differ only in case, the exact match wins, so TOM picks TOM.bf over
  // tom.bf. That row needs a file system that tells case apart.
  const Case cases[] = {
      {{}, "boom", "boom.bf", "boom.wav", false},
      {{"KICK1.BF", "KICK1.WAV"}, "kick1", "KICK1.BF", "KICK1.WAV", false},
      {{"SNARE.WAV"}, "snare", "snare.bf", "SNARE.WAV", true},
      {{"Hat.bf"}, "HAT", "Hat.bf", "Hat.wav", false},
      {{"tom.bf", "TOM.bf"}, "TOM", "TOM.bf", "TOM.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string& file : c.files) WriteFile(dir.path() / file, "x");
    const SaveTargets targets = FindSaveTargets(dir.path(), c.name);
    EXPECT_EQ(targets.sound, dir.path() / c.sound);
    EXPECT_EQ(targets.wav, dir.path() / c.wav);
    EXPECT_EQ(targets.askOverwrite, c.ask);
  }
}

TEST(SoundSaving, CopyReplacesTheTargetWholeOrLeavesItAlone) {
  TempDir dir;
  WriteFile(dir.path() / "from.tmp", std::string(200000, 'n'));
  WriteFile(dir.path() / "to.wav", "old");
  EXPECT_TRUE(CopyFileSafely(dir.path() / "from.tmp", dir.path() / "to.wav"));
  EXPECT_EQ(ReadFile(dir.path() / "to.wav"), std::string(200000, 'n'));

  EXPECT_FALSE(CopyFileSafely(dir.path() / "missing.tmp", dir.path() / "to.wav"));
  // The source is fine here; it is the target's folder that does not exist.
  EXPECT_FALSE(CopyFileSafely(dir.path() / "from.tmp", dir.path() / "gone" / "to.wav"));
  EXPECT_EQ(ReadFile(dir.path() / "to.wav"), std::string(200000, 'n'));
  // Neither the successful copy nor the failed ones may leave a temporary file behind.
  EXPECT_EQ(Files(dir.path()), (std::vector<std::string>{"from.tmp", "to.wav"}));
}

}  // namespace
}  // namespace boomforge
