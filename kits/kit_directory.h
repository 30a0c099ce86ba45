// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boomforge {

// One entry of the sound list: a sound ("Kick1", with a .bf file) or a WAV
// without a sound file ("Snare ", shown with one trailing blank).
struct KitEntry {
  std::string display;   // text of the list entry
  std::string name;      // display without the trailing blank
  bool wavOnly = false;
  std::string soundFile;  // name on disk of the .bf file ("" for a WAV-only entry)
  std::string wavFile;    // name on disk of the .wav file ("" when there is none)
};

// A plain file name: not empty, no separator, not "." or "..", no NUL.
bool IsPlainName(const std::string& name);

// Two names equal without regard to (ASCII) letter case.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// "Kick1" from "KICK1": first letter upper case, the rest lower case.
std::string CapitaliseName(const std::string& name);

// Kit directory names exactly as on disk, sorted by name without regard to case.
std::vector<std::string> ListKits(const std::filesystem::path& programDir);

// Display name of a kit: its directory name in upper case.
std::string KitDisplayName(const std::string& directoryName);

// The kit directory whose name matches displayName without regard to case.
std::optional<std::filesystem::path> ResolveKit(const std::filesystem::path& programDir,
                                                const std::string& displayName);

// The entries of a kit in list order (sorted as the window's list sorts).
std::vector<KitEntry> ListKitEntries(const std::filesystem::path& kitDir);

// The WAV files of a kit from one listing, found by sound name as FindWavFile
// finds them; a run that writes or removes WAVs tells it so.
class KitWavIndex {
 public:
  void Add(const std::string& fileName);
  void AddLower(const std::string& lowerStem, const std::string& fileName);  // stem already lowered
  void Reserve(size_t stems);
  void Remove(const std::string& fileName);
  // An exact match of the stem first, else the first in byte order; "" when there is none.
  std::string Find(const std::string& name) const;
  std::string FindLower(const std::string& lowerName, std::string_view name) const;  // name already lowered

 private:
  std::unordered_map<std::string, std::vector<std::string>> byLowerStem_;  // each sorted by byte order
};

// The entries and the WAVs of a kit from one listing of its directory.
struct KitListing {
  std::vector<KitEntry> entries;
  KitWavIndex wavs;
  std::vector<std::string> otherNames;  // of everything else in the directory
};
KitListing ListKit(const std::filesystem::path& kitDir);

// The entry of the kit whose display text is exactly display, as listed now.
std::optional<KitEntry> FindKitEntry(const std::filesystem::path& kitDir, const std::string& display);

// The WAV file for a sound named name (any case), as on disk now; "" when there is none.
std::string FindWavFile(const std::filesystem::path& kitDir, const std::string& name);

// "123k": the kit's WAV files' sizes summed in KiB, rounded.
std::string KitWavSize(const std::filesystem::path& kitDir);

// Delete File: a WAV-only entry deletes its WAV; a sound entry deletes its
// sound file, then its WAV. Goes on after a failing step; true when every
// step succeeded.
bool DeleteSoundFiles(const std::filesystem::path& kitDir, const KitEntry& entry);

// New Kit: creates programDir/name. False for a name that is not plain, a
// directory that already exists or one that cannot be made.
bool CreateKit(const std::filesystem::path& programDir, const std::string& name);

// Delete WAVs: deletes the WAV of every sound entry; WAV-only entries are
// left alone. Goes on after a failure; false when any WAV was missing or
// could not be deleted.
bool DeleteKitWavs(const std::filesystem::path& kitDir, const std::vector<KitEntry>& entries);

}  // namespace boomforge
