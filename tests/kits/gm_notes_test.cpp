// SPDX-License-Identifier: MIT
#include "kits/gm_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace boomforge {
namespace {

// Checks which MIDI note each sound of a kit gets from its name, its tone, the overrides and the
// notes already taken. The helpers pass short lists to AssignDrumNotes and make a refusal fail the
// test with its reason. Notes come back in the order of the sounds, so the expected lists are read
// position by position. The last tests cover the NAME=NOTE text that overrides can be written in,
// and the names of the drums.
std::vector<int> Notes(const std::vector<DrumSound>& sounds,
                       const std::vector<NoteOverride>& overrides = {}) {
  std::string error;
  const auto notes = AssignDrumNotes(sounds, overrides, error);
  EXPECT_TRUE(notes.has_value()) << error;
  // After a refusal the caller gets an empty list, so its comparison fails instead of reading an
  // empty optional.
  return notes.value_or(std::vector<int>{});
}

std::vector<int> NotesOfNames(const std::vector<std::string>& names) {
  std::vector<DrumSound> sounds;
  // No tone is given, so the name and the place in the list decide alone.
  for (const std::string& name : names) sounds.push_back({name, std::nullopt});
  return Notes(sounds);
}

struct NameCase {
  const char* name;
  int note;
};

TEST(GmNotes, ANameAloneInItsKitGetsTheNoteItSays) {
  // Case, blanks and hyphens make no difference. The more specific word wins: "ride bell" is 53
  // and not the 51 of a ride, and "cowbell" is 56 and not the 53 of a bell. Names that match no
  // drum, the empty one included, get 60.
  const NameCase cases[] = {
      {"kick", 36},       {"BD", 36},         {"bd1", 36},
      {"Bass Drum", 36},  {"kick_808", 36},   {"rim", 37},
      {"rimshot", 37},    {"side stick", 37}, {"snare", 38},
      {"SD", 38},         {"snrdist", 38},    {"clap", 39},
      {"cp", 39},         {"handclap", 39},   {"hatcl", 42},
      {"hh", 42},         {"chh", 42},        {"closed hat", 42},
      {"Hi-Hat", 42},     {"CH", 42},         {"pedal hat", 44},
      {"phh", 44},        {"hatop", 46},      {"ohh", 46},
      {"open hat", 46},   {"OH", 46},         {"HH Open", 46},
      {"tomlo", 41},      {"low tom", 41},    {"floor tom", 41},
      {"LT", 41},         {"tommid", 45},     {"mid tom", 45},
      {"MT", 45},         {"tomhi", 48},      {"high tom", 48},
      {"HT", 48},         {"crash", 49},      {"cymbal", 49},
      {"ride", 51},       {"ride bell", 53},  {"bell", 53},
      {"splash", 55},     {"china", 52},      {"tambourine", 54},
      {"tamb", 54},       {"cowbell", 56},    {"cb", 56},
      {"bongo", 60},      {"bongo lo", 61},   {"conga", 63},
      {"congahi", 63},    {"congalo", 64},    {"conga mute", 62},
      {"maracas", 70},    {"claves", 75},     {"clave", 75},
      {"woodblk", 76},    {"wood block", 76}, {"woodblock lo", 77},
      {"shaker", 82},     {"triangle", 81},   {"triangle mute", 80},
      {"agogo", 67},      {"agogo lo", 68},   {"cabasa", 69},
      {"timbale", 65},    {"vibraslap", 58},  {"whistle", 71},
      {"guiro long", 74}, {"cuica", 79},      {"laser", 60},
      {"zap", 60},        {"", 60},
  };
  // Each name is a kit of its own, so no note is taken before it.
  for (const NameCase& c : cases) {
    EXPECT_EQ(NotesOfNames({c.name}), std::vector<int>{c.note}) << c.name;
  }
}

TEST(GmNotes, TakenNotesPassToTheNextFreeNoteOfTheSameKind) {
  // Two kicks take both bass drums; a third has no bass drum left and takes a free note.
  EXPECT_EQ(NotesOfNames({"kick", "kick2", "kick3"}), (std::vector<int>{36, 35, 60}));
  EXPECT_EQ(NotesOfNames({"snare", "snare2"}), (std::vector<int>{38, 40}));
  // The second open hat takes 42 before the closed hat has its turn, which leaves 44 for hatcl.
  EXPECT_EQ(NotesOfNames({"hatop", "hatop2", "hatcl"}), (std::vector<int>{46, 42, 44}));
  // After 48 and 50 the third high tom goes on to 41, a low tom, rather than leave the toms.
  EXPECT_EQ(NotesOfNames({"tomhi", "tomhi2", "tomhi3"}), (std::vector<int>{48, 50, 41}));
  EXPECT_EQ(NotesOfNames({"crash", "crash2"}), (std::vector<int>{49, 57}));
  // A named drum keeps its note though an unmatched sound comes first in the list.
  EXPECT_EQ(NotesOfNames({"blip", "bongo", "zap"}), (std::vector<int>{61, 60, 62}));
}

TEST(GmNotes, TomsWithoutAHeightAreOrderedByTheirTone) {
  EXPECT_EQ(Notes({{"tom", 150.0}}), std::vector<int>{45});
  EXPECT_EQ(Notes({{"tom1", 300.0}, {"tom2", 100.0}}), (std::vector<int>{48, 41}));
  // The tones decide, not the order of the list: 100 gets 41, 200 gets 45 and 300 gets 48.
  EXPECT_EQ(Notes({{"tom1", 200.0}, {"tom2", 300.0}, {"tom3", 100.0}}),
            (std::vector<int>{45, 48, 41}));
  // Six toms use every tom note, rising with their tone; a tom without a tone comes last.
  EXPECT_EQ(Notes({{"tom a", 90.0},
                   {"tom b", std::nullopt},
                   {"tom c", 60.0},
                   {"tom d", 300.0},
                   {"tom e", 200.0},
                   {"tom f", 120.0}}),
            (std::vector<int>{43, 50, 41, 48, 47, 45}));
  // A tom that names its height keeps it; the others share what is left.
  EXPECT_EQ(Notes({{"tomfm", 120.0}, {"tomfmlo", 120.0}}), (std::vector<int>{45, 41}));
}

TEST(GmNotes, UnmatchedSoundsTakeFreeNotesFromSixtyUpwardsInListOrder) {
  std::vector<std::string> names;
  // From 60 to 127 there are 68 notes, so the last two of the 70 sounds have to go elsewhere.
  for (int i = 0; i < 70; ++i) names.push_back("fx" + std::to_string(i));
  const std::vector<int> notes = NotesOfNames(names);
  EXPECT_EQ(notes.front(), 60);
  EXPECT_EQ(notes[67], 127);
  EXPECT_EQ(notes[68], 59);  // above 127 there is no note: the free notes below 60 follow
  EXPECT_EQ(notes[69], 58);
}

TEST(GmNotes, OverridesWinAndOthersMoveAside) {
  const std::vector<DrumSound> sounds = {{"kick", {}}, {"Boom", {}}, {"zap", {}}};
  // BOOM finds Boom whatever the case and takes 36, so kick moves to 35, the other bass drum. The
  // override also puts zap on 38, a snare note, where its name alone would give it 60.
  EXPECT_EQ(Notes(sounds, {{"BOOM", 36}, {"zap", 38}}), (std::vector<int>{35, 36, 38}));
}

TEST(GmNotes, ImpossibleAssignmentsAreRefusedWithAReason) {
  std::string error;
  const std::vector<DrumSound> two = {{"kick", {}}, {"snare", {}}};
  EXPECT_FALSE(AssignDrumNotes(two, {{"kick", 40}, {"Snare", 40}}, error));
  // The message uses the spelling of the kit, "snare", not that of the override.
  EXPECT_EQ(error, "kick and snare both on note 40");
  EXPECT_FALSE(AssignDrumNotes(two, {{"hat", 42}}, error));
  EXPECT_EQ(error, "no sound hat in the kit");
  // There are 128 notes, 0 to 127, so 129 sounds cannot each have their own.
  EXPECT_FALSE(AssignDrumNotes(std::vector<DrumSound>(129, DrumSound{"fx", {}}), {}, error));
  EXPECT_NE(error.find("128"), std::string::npos);
}

TEST(GmNotes, MapFilesReadNameEqualsNoteLines) {
  std::string error;
  // The text mixes CR LF with bare LF, has an empty line and both kinds of comment, and ends
  // without a line end. The last "=" separates name and note, so "odd=name=41" gives the name
  // "odd=name".
  const auto map =
      ParseNoteMap("# my kit\r\n\n kick = 36 \r\n; comment\nmy snare=40\nodd=name=41", error);
  ASSERT_TRUE(map) << error;
  ASSERT_EQ(map->size(), 3u);
  EXPECT_EQ((*map)[0].name, "kick");
  EXPECT_EQ((*map)[0].note, 36);
  EXPECT_EQ((*map)[1].name, "my snare");
  EXPECT_EQ((*map)[2].name, "odd=name");
  EXPECT_EQ((*map)[2].note, 41);

  // Lines are counted from 1. A line without "=" gets the shorter message, while a bad number or
  // an empty name gets the one with the range. Names that differ only in case are the same name,
  // and the second one is reported.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"kick 36", "line 1: not NAME=NOTE"},
      {"kick=36\nsnare=128", "line 2: not NAME=NOTE with a note from 0 to 127"},
      {"kick=-1", "line 1: not NAME=NOTE with a note from 0 to 127"},
      {"kick=3x", "line 1: not NAME=NOTE with a note from 0 to 127"},
      {"=36", "line 1: not NAME=NOTE with a note from 0 to 127"},
      {"kick=36\nKICK=37", "line 2: KICK given twice"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(ParseNoteMap(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(GmNotes, DrumNamesFollowTheGeneralMidiList) {
  EXPECT_EQ(GmDrumName(35), "Acoustic Bass Drum");
  EXPECT_EQ(GmDrumName(42), "Closed Hi-Hat");
  EXPECT_EQ(GmDrumName(81), "Open Triangle");
  EXPECT_EQ(GmDrumName(82), "Shaker");
  // The names reach from 27 to 87, beyond the 35 to 81 of General MIDI itself. The neighbours 26
  // and 88 give an empty name.
  EXPECT_EQ(GmDrumName(27), "High Q");
  EXPECT_EQ(GmDrumName(87), "Open Surdo");
  EXPECT_EQ(GmDrumName(26), "");
  EXPECT_EQ(GmDrumName(88), "");
}

}  // namespace
}  // namespace boomforge
