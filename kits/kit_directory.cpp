// SPDX-License-Identifier: MIT
#include "kits/kit_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// Reads a kit directory into a sorted list of sounds and WAVs, finds the WAV that belongs to a
// sound name, and creates kits and deletes their files. ListDirectory does the reading for all of
// it. ListKit sorts one such listing into sounds, WAVs and other names, builds the WAV index first
// and then pairs each sound with its WAV through that index. The functions that take a path read
// the directory afresh on each call, while a KitWavIndex is a snapshot that its holder keeps
// current with Add and Remove. Deletions all pass through RemoveKitFile.
constexpr std::string_view kSoundExtension = ".bf";
constexpr std::string_view kWavExtension = ".wav";

// ASCII only, so that the result never depends on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Changes single bytes and keeps the length, so a stem and its lowered form have the same size;
// FindLower relies on that. Bytes outside A to Z, those of UTF-8 letters included, pass unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

std::string FirstUpper(std::string lower) {
  if (!lower.empty()) lower[0] = UpperAscii(lower[0]);
  return lower;
}

// Case-insensitive first, byte order as tie-break, so the order never depends
// on the order of the directory listing.
bool NameLess(const std::string& a, const std::string& b) {
  const std::string la = Lower(a);
  const std::string lb = Lower(b);
  if (la != lb) return la < lb;
  return a < b;
}

// The stem's length when fileName ends in ext (any case) and leaves a name, else 0.
size_t StemSize(std::string_view fileName, std::string_view ext) {
  // The <= turns away a file called just ".wav", which would leave an empty stem. "Kick.WAV" has 8
  // bytes, 4 of them extension, so the result is 4.
  if (fileName.size() <= ext.size()) return 0;
  const std::string_view tail = fileName.substr(fileName.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    // Only the file name's side is lowered, so ext must be given in lower case.
    if (LowerAscii(tail[i]) != ext[i]) return 0;
  }
  return fileName.size() - ext.size();
}

// The name without ext when it ends in ext (any case) and leaves a name.
std::optional<std::string> StemWithExtension(const std::string& fileName, std::string_view ext) {
  const size_t stem = StemSize(fileName, ext);
  if (stem == 0) return std::nullopt;
  return fileName.substr(0, stem);
}

// Both flags stay false for a link whose target is gone and for things such as sockets; ListKit
// then puts the name among otherNames.
struct DirectoryItem {
  std::string name;
  bool directory = false;  // following symlinks
  bool regularFile = false;
};

struct CloseDirectory {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
// Closed however the listing ends, an allocation that throws included.
using DirectoryHandle = std::unique_ptr<DIR, CloseDirectory>;

// One listing of dir, in the directory's order, without "." and ".."; empty
// when dir cannot be read. Every caller sorts what it keeps.
std::vector<DirectoryItem> ListDirectory(const fs::path& dir) {
  std::vector<DirectoryItem> items;
  const DirectoryHandle listing(::opendir(dir.c_str()));
  if (!listing) return items;
  while (const dirent* found = ::readdir(listing.get())) {
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    DirectoryItem item;
    // Copied here because the entry readdir returns may be overwritten by the next call.
    item.name = name;
    // The type the listing gives; only a link (or an unknown type) costs a stat.
    if (found->d_type == DT_LNK || found->d_type == DT_UNKNOWN) {
      struct stat st {};
      // Flag 0 follows the link, so a link to a WAV counts as a regular file and a link to a
      // directory as a directory. The name is looked up relative to the open directory, not the
      // working directory.
      if (::fstatat(::dirfd(listing.get()), found->d_name, &st, 0) == 0) {
        item.directory = S_ISDIR(st.st_mode);
        item.regularFile = S_ISREG(st.st_mode);
      }
    } else {
      item.directory = found->d_type == DT_DIR;
      item.regularFile = found->d_type == DT_REG;
    }
    items.push_back(std::move(item));
  }
  return items;
}

struct NamedFile {
  std::string stem;
  std::string fileName;
};

std::vector<NamedFile> FilesWithExtension(const std::vector<DirectoryItem>& items,
                                          std::string_view ext) {
  std::vector<NamedFile> files;
  for (const DirectoryItem& item : items) {
    if (!item.regularFile) continue;
    if (auto stem = StemWithExtension(item.name, ext)) files.push_back({*stem, item.name});
  }
  return files;
}

// Every WAV of the kit named name in any case; an exact match comes first.
std::vector<std::string> WavFilesNamed(const fs::path& kitDir, const std::string& name) {
  std::vector<std::string> exact;
  std::vector<std::string> others;
  for (const NamedFile& wav : FilesWithExtension(ListDirectory(kitDir), kWavExtension)) {
    if (wav.stem == name) {
      exact.push_back(wav.fileName);
    } else if (SameNameIgnoringCase(wav.stem, name)) {
      others.push_back(wav.fileName);
    }
  }
  exact.insert(exact.end(), others.begin(), others.end());
  return exact;
}

// Deletes one file of the kit; never a directory, never a path outside it.
bool RemoveKitFile(const fs::path& kitDir, const std::string& fileName) {
  if (!IsPlainName(fileName)) return false;
  const fs::path path = kitDir / fileName;
  std::error_code ec;
  // Looks at the link itself, not its target: a linked sound or WAV can be deleted, and only the
  // link goes.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return false;
  return fs::remove(path, ec) && !ec;
}

// Removes every case variant of the name: for "Kick" both "kick.wav" and "KICK.wav" go. False as
// well when there was no WAV to remove.
bool RemoveWavsOfSound(const fs::path& kitDir, const std::string& name) {
  const std::vector<std::string> wavs = WavFilesNamed(kitDir, name);
  bool ok = !wavs.empty();
  // The removal stands left of && so that it still runs for the remaining files after one has
  // failed.
  for (const std::string& wav : wavs) ok = RemoveKitFile(kitDir, wav) && ok;
  return ok;
}

}  // namespace

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
  // end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && Lower(a) == Lower(b);
}

std::string CapitaliseName(const std::string& name) { return FirstUpper(Lower(name)); }

std::vector<std::string> ListKits(const fs::path& programDir) {
  std::vector<std::string> kits;
  for (const DirectoryItem& item : ListDirectory(programDir)) {
    if (item.directory && item.name != "." && item.name != "..") kits.push_back(item.name);
  }
  std::sort(kits.begin(), kits.end(), NameLess);
  return kits;
}

std::string KitDisplayName(const std::string& directoryName) {
  std::string out(directoryName);
  std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
  return out;
}

std::optional<fs::path> ResolveKit(const fs::path& programDir, const std::string& displayName) {
  if (!IsPlainName(displayName)) return std::nullopt;
  const std::vector<std::string> kits = ListKits(programDir);
  // Two directories that differ only in case: the exact spelling wins.
  if (std::find(kits.begin(), kits.end(), displayName) != kits.end()) {
    return programDir / displayName;
  }
  for (const std::string& kit : kits) {
    if (SameNameIgnoringCase(kit, displayName)) return programDir / kit;
  }
  return std::nullopt;
}

void KitWavIndex::Add(const std::string& fileName) {
  const std::optional<std::string> stem = StemWithExtension(fileName, kWavExtension);
  if (stem) AddLower(Lower(*stem), fileName);
}

void KitWavIndex::AddLower(const std::string& lowerStem, const std::string& fileName) {
  std::vector<std::string>& names = byLowerStem_[lowerStem];
  // Inserting at the lower bound keeps the names in byte order without a sort, and adding the same
  // file twice changes nothing.
  const auto at = std::lower_bound(names.begin(), names.end(), fileName);
  if (at == names.end() || *at != fileName) names.insert(at, fileName);
}

void KitWavIndex::Reserve(size_t stems) { byLowerStem_.reserve(stems); }

void KitWavIndex::Remove(const std::string& fileName) {
  const std::optional<std::string> stem = StemWithExtension(fileName, kWavExtension);
  if (!stem) return;
  const auto found = byLowerStem_.find(Lower(*stem));
  if (found == byLowerStem_.end()) return;
  std::vector<std::string>& names = found->second;
  names.erase(std::remove(names.begin(), names.end(), fileName), names.end());
  // No stem is left with an empty list, which is what lets FindLower call front() on whatever it
  // finds.
  if (names.empty()) byLowerStem_.erase(found);
}

std::string KitWavIndex::Find(const std::string& name) const { return FindLower(Lower(name), name); }

// lowerName must be name in lower case. Every file under that key then has a stem as long as name,
// so comparing the first name.size() bytes compares whole stems. With "KICK.wav" and "Kick.wav"
// listed, "Kick" finds the second, and "kick", matching neither exactly, gets the first.
std::string KitWavIndex::FindLower(const std::string& lowerName, std::string_view name) const {
  const auto found = byLowerStem_.find(lowerName);
  if (found == byLowerStem_.end()) return {};
  for (const std::string& fileName : found->second) {
    if (std::string_view(fileName).substr(0, name.size()) == name) return fileName;
  }
  return found->second.front();
}

namespace {

// A sound file or a WAV of a listing, its stem in lower case made once.
struct ListedFile {
  std::string* fileName;  // the listing's, moved from once the file is placed
  size_t stemSize = 0;
  std::string lowerStem;
};

// Keeps a pointer to the caller's string, so the vector of items in ListKit must not grow or
// shrink while ListedFile objects are in use.
ListedFile Listed(std::string& fileName, size_t stemSize) {
  return {&fileName, stemSize, Lower(std::string_view(fileName).substr(0, stemSize))};
}

}  // namespace

KitListing ListKit(const fs::path& kitDir) {
  std::vector<DirectoryItem> items = ListDirectory(kitDir);
  KitListing listing;
  std::vector<ListedFile> sounds;
  std::vector<ListedFile> wavs;
  sounds.reserve(items.size());
  wavs.reserve(items.size());
  for (DirectoryItem& item : items) {
    if (item.regularFile) {
      if (const size_t stem = StemSize(item.name, kSoundExtension)) {
        sounds.push_back(Listed(item.name, stem));
        continue;
      }
      if (const size_t stem = StemSize(item.name, kWavExtension)) {
        wavs.push_back(Listed(item.name, stem));
        continue;
      }
    }
    listing.otherNames.push_back(std::move(item.name));
  }
  listing.wavs.Reserve(wavs.size());
  // Must come before both loops below: the sounds look up their WAVs in this index, and the WAV
  // loop moves the file names away. The index stores its own copies.
  for (const ListedFile& wav : wavs) listing.wavs.AddLower(wav.lowerStem, *wav.fileName);

  // Each entry with its sort key: the lower-case display, as NameLess sorts.
  std::vector<KitEntry> entries;
  std::vector<std::pair<std::string, size_t>> order;
  entries.reserve(sounds.size() + wavs.size());
  order.reserve(sounds.size() + wavs.size());
  std::vector<std::string_view> soundNames;  // lower case, sorted
  soundNames.reserve(sounds.size());
  // Views into the strings of sounds, valid because neither that vector nor its lowerStem fields
  // change until the WAV loop has done its searches.
  for (const ListedFile& sound : sounds) soundNames.push_back(sound.lowerStem);
  std::sort(soundNames.begin(), soundNames.end());

  for (const ListedFile& sound : sounds) {
    KitEntry entry;
    entry.name = FirstUpper(sound.lowerStem);
    entry.display = entry.name;
    // Looked up with the spelling on disk, not the capitalised entry.name, so that "kick.bf"
    // prefers "kick.wav" to "Kick.wav". The view reads the file name, hence the move only
    // afterwards.
    entry.wavFile = listing.wavs.FindLower(sound.lowerStem,
                                           std::string_view(*sound.fileName).substr(0, sound.stemSize));
    entry.soundFile = std::move(*sound.fileName);
    order.emplace_back(sound.lowerStem, entries.size());  // still in soundNames
    entries.push_back(std::move(entry));
  }
  for (ListedFile& wav : wavs) {
    // A WAV whose stem matches a sound in any case gets no entry of its own, even when that sound
    // was paired with another WAV.
    if (std::binary_search(soundNames.begin(), soundNames.end(), std::string_view(wav.lowerStem))) continue;
    KitEntry entry;
    entry.name = FirstUpper(wav.lowerStem);
    entry.display = entry.name + " ";
    entry.wavOnly = true;
    entry.wavFile = std::move(*wav.fileName);
    // The key gets the same trailing blank as the display, after the search above that needs the
    // bare stem. A blank sorts before digits and letters, so "snare " comes before "snare1".
    wav.lowerStem += ' ';
    order.emplace_back(std::move(wav.lowerStem), entries.size());
    entries.push_back(std::move(entry));
  }

  // Ties of the lower-case display broken by byte order, so that the order never
  // depends on the order of the directory listing.
  std::sort(order.begin(), order.end(), [&entries](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const KitEntry& x = entries[a.second];
    const KitEntry& y = entries[b.second];
    if (x.display != y.display) return x.display < y.display;
    if (x.soundFile != y.soundFile) return x.soundFile < y.soundFile;
    return x.wavFile < y.wavFile;
  });
  listing.entries.reserve(entries.size());
  // The sort moved only keys and indices; each index occurs once, so no entry is moved from twice.
  for (const auto& [key, i] : order) listing.entries.push_back(std::move(entries[i]));
  return listing;
}

std::vector<KitEntry> ListKitEntries(const fs::path& kitDir) {
  return std::move(ListKit(kitDir).entries);
}

std::optional<KitEntry> FindKitEntry(const fs::path& kitDir, const std::string& display) {
  // Two WAV-only files that differ only in case share one display text; the first in list order is
  // returned.
  for (KitEntry& entry : ListKitEntries(kitDir)) {
    if (entry.display == display) return std::move(entry);
  }
  return std::nullopt;
}

std::string FindWavFile(const fs::path& kitDir, const std::string& name) {
  return ListKit(kitDir).wavs.Find(name);
}

std::string KitWavSize(const fs::path& kitDir) {
  double kib = 0;
  for (const NamedFile& wav : FilesWithExtension(ListDirectory(kitDir), kWavExtension)) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(kitDir / wav.fileName, ec);
    // Sums fractions and leaves rounding to the end: two files of 1536 bytes give "3k", where
    // rounding each would give 4. A file whose size cannot be read adds nothing.
    if (!ec) kib += static_cast<double>(size) / 1024.0;
  }
  return std::to_string(std::llround(kib)) + "k";
}

bool DeleteSoundFiles(const fs::path& kitDir, const KitEntry& entry) {
  if (entry.wavOnly) {
    // With no WAV found the name is empty, which RemoveKitFile refuses, so the result is false.
    const std::string wav = entry.wavFile.empty() ? FindWavFile(kitDir, entry.name) : entry.wavFile;
    return RemoveKitFile(kitDir, wav);
  }
  const bool soundDeleted = RemoveKitFile(kitDir, entry.soundFile);
  // Held in its own variable because && on the two calls would skip the WAVs once the sound file
  // failed.
  const bool wavDeleted = RemoveWavsOfSound(kitDir, entry.name);
  return soundDeleted && wavDeleted;
}

bool CreateKit(const fs::path& programDir, const std::string& name) {
  if (!IsPlainName(name)) return false;
  std::error_code ec;
  // For a directory that already exists this returns false without an error, so created is what
  // tells the two apart. The parent must exist, as only one level is made.
  const bool created = fs::create_directory(programDir / name, ec);
  return created && !ec;
}

bool DeleteKitWavs(const fs::path& kitDir, const std::vector<KitEntry>& entries) {
  bool ok = true;
  std::set<std::string> done;  // two sound files may differ only in case
  for (const KitEntry& entry : entries) {
    // "Kick.bf" and "kick.bf" are two entries with one set of WAVs. The first removes them all; a
    // second pass would find none and wrongly turn the result false.
    if (entry.wavOnly || !done.insert(Lower(entry.name)).second) continue;
    ok = RemoveWavsOfSound(kitDir, entry.name) && ok;
  }
  return ok;
}

}  // namespace boomforge
