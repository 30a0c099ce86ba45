// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boomforge {

inline constexpr int kMidiNoteCount = 128;
// Where sounds whose names say nothing about their drum find a note.
inline constexpr int kFirstFreeNote = 60;

// The General MIDI percussion name of a note ("Acoustic Snare"), with the
// level 2 additions (27 to 34, 82 to 87); "" for other notes.
std::string_view GmDrumName(int note);

// One sound of a kit as the note map sees it.
struct DrumSound {
  std::string name;
  // The pitch of its tone, to order toms whose names do not say which they are.
  std::optional<double> toneHz;
};

// A line "NAME=NOTE" of a map file; names match without regard to case.
struct NoteOverride {
  std::string name;
  int note = 0;
};

// The lines of a map file; blank lines and lines starting with "#" or ";" are
// skipped. Nothing, and a message naming the line, for anything else.
std::optional<std::vector<NoteOverride>> ParseNoteMap(std::string_view text, std::string& error);

// The note of each sound, in the order of sounds: overrides first, then the
// General MIDI note its name asks for (a taken note passes to the next free note
// of the same kind of drum), then toms whose names give no height ordered by
// toneHz, then free notes from kFirstFreeNote upwards in list order. Nothing,
// and a message, when two overrides want one note or the kit has more sounds
// than notes.
std::optional<std::vector<int>> AssignDrumNotes(const std::vector<DrumSound>& sounds,
                                                const std::vector<NoteOverride>& overrides,
                                                std::string& error);

}  // namespace boomforge
