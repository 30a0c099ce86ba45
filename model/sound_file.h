// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {

// Reads a sound file into the parameters and envelopes. A file whose
// General/Version is not exactly "Boomforge v1.0" (or that cannot be read)
// changes nothing and gives false. Missing or empty keys take the reader's
// defaults; integer controls take the leading number clamped to their range.
bool LoadSoundFile(const std::string& path, SoundParameters& p, EnvelopeTable& envelopes);

enum class SoundFileStatus { Loaded, CannotRead, TooLarge, NotASoundFile };
// As LoadSoundFile, telling why a file was not loaded (TooLarge: over
// kMaxProfileFileBytes; CannotRead: missing, not a regular file, unreadable).
SoundFileStatus ReadSoundFile(const std::string& path, SoundParameters& p,
                              EnvelopeTable& envelopes);

// As LoadSoundFile, from the file's bytes (Windows-1252) already in memory.
bool LoadSoundText(std::string_view bytes, SoundParameters& p, EnvelopeTable& envelopes);

// A sound file read apart from the sound it is loaded over, so that reading
// can run ahead on another thread. A load writes every parameter, but parses
// each envelope over the row before it (a shorter row keeps the slots it
// does not write), so the envelopes stay text until ApplySoundFile.
struct SoundFileData {
  SoundFileStatus status = SoundFileStatus::CannotRead;
  SoundParameters p;  // the file's values (Loaded only)
  std::vector<std::pair<int, std::string>> envelopeTexts;  // envelope number, text
};
SoundFileData ParseSoundFile(const std::string& path);
SoundFileData ParseSoundText(std::string_view bytes);
// Loads a file that was Loaded over p and envelopes, as ReadSoundFile would
// have; any other status changes nothing. Gives the status.
SoundFileStatus ApplySoundFile(SoundFileData&& file, SoundParameters& p, EnvelopeTable& envelopes);

// The file text with every key of the sound applied to existingBytes, exactly
// as one profile write per key in file order would leave it.
std::string SoundFileText(std::string existingBytes, const SoundParameters& p,
                          const EnvelopeTable& envelopes);

// Writes the sound into path, keeping whatever else the file holds, and
// replaces the file atomically. False when the file could not be written;
// the old file then stays as it was.
bool SaveSoundFile(const std::string& path, const SoundParameters& p,
                   const EnvelopeTable& envelopes);

// Short title for the caption: "KICK1.BF" in "ROCK" gives "ROCK Kick1".
// Splits at "/" and at "\".
std::string SoundTitle(std::string_view path);

}  // namespace boomforge
