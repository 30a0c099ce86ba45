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

// Turns the raw listing of a kit directory into sound entries and WAV lookups, and creates or
// deletes what lies there. One pass over the directory feeds filters by extension; ListKit then
// pairs .bf and .wav files by lower-case stem through a KitWavIndex, and the entry lookups take
// their answers from ListKit. Nothing is kept between calls, so an entry in hand can be older than
// the disk. Deletions go through RemoveKitFile, which takes a plain name and reports a missing
// file as a failure.
constexpr std::string_view kSoundExtension = ".bf";
constexpr std::string_view kWavExtension = ".wav";

// ASCII only, so that the result never depends on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

// Case-insensitive first, byte order as tie-break, so the order never depends
// on the order of the directory listing.
bool NameLess(const std::string& a, const std::string& b) {
  const std::string la = Lower(a);
  const std::string lb = Lower(b);
  // "kick" and "Kick" are equal here, so the bytes decide and "Kick" comes first; two different
  // names never compare as equal.
  if (la != lb) return la < lb;
  return a < b;
}

// The name without ext when it ends in ext (any case) and leaves a name.
std::optional<std::string> StemWithExtension(const std::string& fileName, std::string_view ext) {
  // A file called just ".wav" leaves no stem and is refused. For "Kick.WAV" the tail starts at 8 -
  // 4 = 4 and "Kick" is returned. Only the tail is lowered, so ext must be given in lower case.
  if (fileName.size() <= ext.size()) return std::nullopt;
  const std::string_view tail = std::string_view(fileName).substr(fileName.size() - ext.size());
  if (Lower(tail) != ext) return std::nullopt;
  return fileName.substr(0, fileName.size() - ext.size());
}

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
    // Copied, because d_name belongs to the open listing and the next readdir may overwrite it.
    item.name = name;
    // The type the listing gives; only a link (or an unknown type) costs a stat.
    if (found->d_type == DT_LNK || found->d_type == DT_UNKNOWN) {
      struct stat st {};
      // The flag 0 follows links. A link whose target is gone fails here and keeps both flags
      // false, so it is still listed but counts as neither file nor directory.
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
    // A directory named "Kick.wav" is passed over, while a link to a regular file counts.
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
  // This also turns away "", which DeleteSoundFiles passes on when no WAV was found.
  if (!IsPlainName(fileName)) return false;
  const fs::path path = kitDir / fileName;
  std::error_code ec;
  // The status is that of the link itself: a link to a directory may be removed, and the link goes
  // while its target stays.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return false;
  return fs::remove(path, ec) && !ec;
}

bool RemoveWavsOfSound(const fs::path& kitDir, const std::string& name) {
  const std::vector<std::string> wavs = WavFilesNamed(kitDir, name);
  // Finding no WAV at all counts as a failure, which DeleteKitWavs relies on to report missing
  // ones.
  bool ok = !wavs.empty();
  // The removal stands before "&& ok", so one failure does not keep the later files from being
  // deleted.
  for (const std::string& wav : wavs) ok = RemoveKitFile(kitDir, wav) && ok;
  return ok;
}

}  // namespace

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is given because the set contains a NUL, at which a plain C string would end.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && Lower(a) == Lower(b);
}

std::string CapitaliseName(const std::string& name) {
  std::string out = Lower(name);
  if (!out.empty()) out[0] = UpperAscii(out[0]);
  return out;
}

std::vector<std::string> ListKits(const fs::path& programDir) {
  std::vector<std::string> kits;
  for (const DirectoryItem& item : ListDirectory(programDir)) {
    // A link to a directory counts as a kit, since the flag follows links.
    if (item.directory && item.name != "." && item.name != "..") kits.push_back(item.name);
  }
  std::sort(kits.begin(), kits.end(), NameLess);
  return kits;
}

std::string KitDisplayName(const std::string& directoryName) {
  // The result may differ from the name on disk; ResolveKit leads from it back to the directory.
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
  // The kits are sorted, so the choice repeats: with "KIT" and "Kit" on disk, "kit" gives "KIT".
  for (const std::string& kit : kits) {
    if (SameNameIgnoringCase(kit, displayName)) return programDir / kit;
  }
  return std::nullopt;
}

void KitWavIndex::Add(const std::string& fileName) {
  const std::optional<std::string> stem = StemWithExtension(fileName, kWavExtension);
  if (!stem) return;
  std::vector<std::string>& names = byLowerStem_[Lower(*stem)];
  // One search gives both the place that keeps the list in byte order and the test for a
  // duplicate, so adding a name twice changes nothing.
  const auto at = std::lower_bound(names.begin(), names.end(), fileName);
  if (at == names.end() || *at != fileName) names.insert(at, fileName);
}

void KitWavIndex::Remove(const std::string& fileName) {
  const std::optional<std::string> stem = StemWithExtension(fileName, kWavExtension);
  if (!stem) return;
  const auto found = byLowerStem_.find(Lower(*stem));
  if (found == byLowerStem_.end()) return;
  std::vector<std::string>& names = found->second;
  names.erase(std::remove(names.begin(), names.end(), fileName), names.end());
  // An empty list must not stay in the map, because Find takes front() of whatever list it meets.
  if (names.empty()) byLowerStem_.erase(found);
}

std::string KitWavIndex::Find(const std::string& name) const {
  const auto found = byLowerStem_.find(Lower(name));
  if (found == byLowerStem_.end()) return {};
  for (const std::string& fileName : found->second) {
    // All names in this list have a stem as long as name, so an equal beginning means an equal
    // stem. With "KICK.wav" and "Kick.WAV", "Kick" finds the second; "kick" matches neither and
    // falls back to the first.
    if (fileName.compare(0, name.size(), name) == 0) return fileName;
  }
  return found->second.front();
}

KitListing ListKit(const fs::path& kitDir) {
  const std::vector<DirectoryItem> items = ListDirectory(kitDir);
  const std::vector<NamedFile> wavs = FilesWithExtension(items, kWavExtension);
  KitListing listing;
  for (const DirectoryItem& item : items) {
    // Directories land here even when they are called "x.wav", as do links without a target.
    if (!item.regularFile || (!StemWithExtension(item.name, kSoundExtension) &&
                              !StemWithExtension(item.name, kWavExtension))) {
      listing.otherNames.push_back(item.name);
    }
  }
  // The index has to be complete before the loop over the sounds, which asks it for each sound's
  // WAV.
  for (const NamedFile& wav : wavs) listing.wavs.Add(wav.fileName);
  std::vector<KitEntry>& entries = listing.entries;

  std::unordered_set<std::string> soundNames;  // lower case
  for (const NamedFile& sound : FilesWithExtension(items, kSoundExtension)) {
    KitEntry entry;
    entry.name = CapitaliseName(sound.stem);
    entry.display = entry.name;
    entry.soundFile = sound.fileName;
    // Looked up by the spelling on disk, not by the capitalised name, so "KICK.bf" prefers
    // "KICK.wav" to "Kick.wav".
    entry.wavFile = listing.wavs.Find(sound.stem);
    soundNames.insert(Lower(sound.stem));
    entries.push_back(std::move(entry));
  }

  for (const NamedFile& wav : wavs) {
    // A sound claims the WAVs of its name in any case. Without a sound, "Hat.wav" and "HAT.wav"
    // become two entries with the same display, told apart by wavFile.
    if (soundNames.count(Lower(wav.stem)) != 0) continue;
    KitEntry entry;
    entry.name = CapitaliseName(wav.stem);
    entry.display = entry.name + " ";
    entry.wavOnly = true;
    entry.wavFile = wav.fileName;
    entries.push_back(std::move(entry));
  }

  // Sorted as NameLess sorts the displays, with each lower-case display made once.
  std::vector<std::pair<std::string, size_t>> order;
  order.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order.emplace_back(Lower(entries[i].display), i);
  std::sort(order.begin(), order.end(), [&entries](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const KitEntry& x = entries[a.second];
    const KitEntry& y = entries[b.second];
    // "KICK.bf" and "kick.bf" both display as "Kick"; the file names on disk then settle the
    // order, whatever order the directory was read in.
    if (x.display != y.display) return x.display < y.display;
    if (x.soundFile != y.soundFile) return x.soundFile < y.soundFile;
    return x.wavFile < y.wavFile;
  });
  std::vector<KitEntry> sorted;
  sorted.reserve(entries.size());
  // Moved only after the sort, because the comparison reads the entries through their indexes.
  for (const auto& [key, i] : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
  return listing;
}

std::vector<KitEntry> ListKitEntries(const fs::path& kitDir) {
  return std::move(ListKit(kitDir).entries);
}

std::optional<KitEntry> FindKitEntry(const fs::path& kitDir, const std::string& display) {
  for (KitEntry& entry : ListKitEntries(kitDir)) {
    // Case and the trailing blank count, so "Snare" does not find the WAV-only "Snare ". Of two
    // entries with one display the first in list order is returned.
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
    // Fractions are kept and rounded once at the end: three files of 512 bytes make 1.5 and so
    // "2k", where rounding each would give 3. A file whose size cannot be read adds nothing.
    if (!ec) kib += static_cast<double>(size) / 1024.0;
  }
  return std::to_string(std::llround(kib)) + "k";
}

bool DeleteSoundFiles(const fs::path& kitDir, const KitEntry& entry) {
  if (entry.wavOnly) {
    const std::string wav = entry.wavFile.empty() ? FindWavFile(kitDir, entry.name) : entry.wavFile;
    return RemoveKitFile(kitDir, wav);
  }
  const bool soundDeleted = RemoveKitFile(kitDir, entry.soundFile);
  // Runs even when the sound file could not be deleted, and takes the WAVs of this name in any
  // case. A sound without a WAV therefore gives false although its sound file is gone.
  const bool wavDeleted = RemoveWavsOfSound(kitDir, entry.name);
  return soundDeleted && wavDeleted;
}

bool CreateKit(const fs::path& programDir, const std::string& name) {
  if (!IsPlainName(name)) return false;
  std::error_code ec;
  // An existing directory gives false without an error code, so both are tested. A missing
  // programDir is not created along the way.
  const bool created = fs::create_directory(programDir / name, ec);
  return created && !ec;
}

bool DeleteKitWavs(const fs::path& kitDir, const std::vector<KitEntry>& entries) {
  bool ok = true;
  std::set<std::string> done;  // two sound files may differ only in case
  for (const KitEntry& entry : entries) {
    // The first of two such sounds already removes the WAVs of both; a second pass would find none
    // and report a failure. WAV-only names are skipped before they can enter the set.
    if (entry.wavOnly || !done.insert(Lower(entry.name)).second) continue;
    ok = RemoveWavsOfSound(kitDir, entry.name) && ok;
  }
  return ok;
}

}  // namespace boomforge
