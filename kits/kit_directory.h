#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

// A plain file name: not empty, no separator, not "." or "..".
bool IsPlainName(const std::string& name);

// Kit directory names exactly as on disk, sorted by name without regard to case.
std::vector<std::string> ListKits(const std::filesystem::path& programDir);

// Display name of a kit: its directory name in upper case.
std::string KitDisplayName(const std::string& directoryName);

// The kit directory whose name matches displayName without regard to case.
std::optional<std::filesystem::path> ResolveKit(const std::filesystem::path& programDir,
                                                const std::string& displayName);

// The entries of a kit in list order (sorted as the window's list sorts).
std::vector<KitEntry> ListKitEntries(const std::filesystem::path& kitDir);

// "123k": the kit's WAV files' sizes summed in KiB, rounded.
std::string KitWavSize(const std::filesystem::path& kitDir);

}  // namespace boomforge
