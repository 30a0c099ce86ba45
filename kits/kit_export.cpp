// SPDX-License-Identifier: MIT
#include "kits/kit_export.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <system_error>

#include "kits/kit_directory.h"
#include "kits/kit_wav.h"
#include "kits/sf2_writer.h"
#include "kits/tar_gz.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/frequency_text.h"

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// Plans a MIDI note for each sound of a kit and writes the kit as an SFZ folder, a SoundFont or a
// Hydrogen archive. PlanKitNotes builds a KitNotes sorted by note, which NoteListText, the SFZ and
// XML texts and WriteKitExport all read. WriteKitExport checks the target, loads the samples into
// memory, writes under a temporary name beside the target, and lets Commit move the result into
// place, so a failure while loading or writing leaves the target as it was. The first failure ends
// the work and travels back as text in an error string.
constexpr std::string_view kSamplesFolder = "samples";
constexpr std::string_view kDrumkitXml = "drumkit.xml";
// Long enough for any name a user gives, short enough for every archive field.
constexpr size_t kMaxStemBytes = 60;
// Hi-hats cut each other off, as on a real stand.
constexpr int kHatGroup = 1;
// Kits are held in memory while written; a SoundFont's offsets are 32 bits.
constexpr size_t kMaxSampleBytes = size_t{1} << 30;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

// Letters, digits, blanks and a few marks that no player reads as syntax.
std::string SafeStem(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '_' || c == '-' || c == '.' || c == '(' || c == ')' ||
                      c == '+';
    // Bytes outside ASCII are replaced one by one, so a two-byte UTF-8 letter becomes "__". What
    // is left is ASCII, and the cut to kMaxStemBytes cannot split a character.
    out += keep ? c : '_';
  }
  if (out.size() > kMaxStemBytes) out.resize(kMaxStemBytes);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // A leading dot would hide the file, and ".." would name a folder: it becomes "_.". Trailing
  // blanks went after the cut, which can expose one, so a name of blanks only is empty by now and
  // becomes "sound".
  if (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.front() = '_';
  return out.empty() ? "sound" : out;
}

// Bytes of the UTF-8 sequence that lead starts; 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could start only overlong forms, so
  // all of these fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Control characters and bytes that are not UTF-8 become "?": a name goes into
// lines of text and XML, where a line break would start new opcodes.
std::string PrintableText(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t length = SequenceLength(lead);
    // The length is checked against the end of s before the loop below reads the following bytes.
    bool valid = length > 0 && i + length <= s.size() && lead >= 0x20 && lead != 0x7F;
    for (size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    }
    out.append(valid ? s.substr(i, length) : std::string_view("?"));
    // After a bad byte only that byte is skipped, so a good character behind it survives: 0xC3
    // followed by "A" gives "?A", not "?".
    i += valid ? length : 1;
  }
  return out;
}

// The General MIDI closed, pedal and open hi-hat. The test is on the note, so an override that
// puts another sound on 42 makes it a hat in the export too.
bool IsHat(int note) { return note == 42 || note == 44 || note == 46; }

// The pitch a tom is ordered by: where its tone falls to.
std::optional<double> ToneFrequency(const fs::path& soundFile) {
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  // A WAV-only sound has an empty path and so no pitch. Neither that nor a sound file that fails
  // to load stops the plan; the sound just goes to AssignDrumNotes without toneHz.
  if (soundFile.empty() || !LoadSoundFile(soundFile.string(), p, envelopes)) return std::nullopt;
  std::string box;
  // The tone section comes first; the overtones supply the pitch only when the tone is switched
  // off.
  if (p.chkOn[kSectionTone] != 0) {
    box = p.txtTF2;
  } else if (p.chkOn[kSectionOvertones] != 0) {
    box = p.txtOF1;
  } else {
    return std::nullopt;
  }
  const std::optional<double> f = UntunedFrequency(box);
  const std::optional<double> tuning = TuningFactor(p.MasterTune);
  if (!f || !tuning) return std::nullopt;
  // Master tuning is included, so toms that share a frequency text but are tuned apart still sort
  // by what is heard.
  return *f * *tuning;
}

std::string XmlEscaped(std::string_view s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // XML 1.0 forbids most control characters even when escaped, so they become blanks. The
      // apostrophe can stay, as the results are used as element text.
      default: out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
  }
  return out;
}

fs::path WithoutTrailingSeparator(fs::path path) {
  // "kits/Rock/" has an empty file name and becomes "kits/Rock"; without this the kit would have
  // no name, and a temporary name would land inside the folder. "/" is its own parent and stays.
  if (path.has_parent_path() && path.filename().empty()) path = path.parent_path();
  return path;
}

fs::path ParentOf(const fs::path& out) {
  const fs::path parent = out.parent_path();
  // A bare "rock.sf2" has an empty parent, which could be neither tested as a directory nor opened
  // for syncing.
  return parent.empty() ? fs::path(".") : parent;
}

std::string RandomSuffix() {
  // Seeded once per run and then advanced, so later calls give other names. Eight digits of 36
  // make about 2.8 million million; the name is not looked up on disk, so what is created under it
  // must fail if it exists.
  static std::mt19937_64 random{std::random_device{}()};
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 8; ++i) s += digits[random() % 36];
  return s;
}

std::string SystemError() { return std::strerror(errno); }

// Writes a whole new file (it must not exist) and flushes it to the disk.
bool WriteNewFile(const fs::path& path, std::string_view bytes, std::string& error) {
  // O_EXCL makes the call fail on an existing name, a link included, instead of writing through
  // it. The mode 0666 is narrowed by the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path.string() + ": " + SystemError();
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    // One write may take only part of the bytes, so the next starts at done. An empty text skips
    // the loop and leaves an empty file.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The message is made before close and unlink, either of which may change errno.
  if (!ok) error = path.string() + ": " + SystemError();
  if (ok && ::fsync(fd) != 0) {
    error = path.string() + ": " + SystemError();
    ok = false;
  }
  // close stands first in the condition so that it runs after a failure too; "&& ok" keeps the
  // earlier message. A delayed write error can first show up here.
  if (::close(fd) != 0 && ok) {
    error = path.string() + ": " + SystemError();
    ok = false;
  }
  // A failed call leaves no partial file behind.
  if (!ok) ::unlink(path.c_str());
  return ok;
}

void SyncDirectory(const fs::path& dir) {
  // A new or renamed file is sure to survive a power cut only once its directory is flushed too.
  // This is best effort: a failure here does not fail the export.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A name beside out that nothing else uses: ".OUT.tmp-xxxxxxxx".
fs::path TemporaryBeside(const fs::path& out) {
  // It has to be in out's own folder, because a rename works only within one file system.
  return ParentOf(out) / ("." + out.filename().string() + ".tmp-" + RandomSuffix());
}

// An SFZ export: .sfz files and a samples folder of WAVs, nothing else.
bool IsEarlierSfzExport(const fs::path& dir) {
  std::error_code ec;
  // Commit deletes a folder that passes here with all it holds, so anything unexpected gives
  // false. A folder that cannot be opened skips the loop and fails at the final test of ec.
  for (const fs::directory_entry& item : fs::directory_iterator(dir, ec)) {
    const fs::path name = item.path().filename();
    const fs::file_status status = item.symlink_status(ec);
    if (ec) return false;
    // The status does not follow links, so even a link to an .sfz file makes the folder count as
    // something else.
    if (fs::is_regular_file(status) && Lower(name.extension().string()) == ".sfz") continue;
    if (!fs::is_directory(status) || name != kSamplesFolder) return false;
    for (const fs::directory_entry& sample : fs::directory_iterator(item.path(), ec)) {
      // A folder inside samples is refused as well, so nothing deeper needs a look.
      if (!fs::is_regular_file(sample.symlink_status(ec)) ||
          Lower(sample.path().extension().string()) != ".wav") {
        return false;
      }
    }
    if (ec) return false;
  }
  // An empty folder passes too.
  return !ec;
}

bool IsEmptyFolder(const fs::path& path) {
  std::error_code ec;
  // A link to an empty folder does not count: a rename cannot put a folder in the place of a link.
  return fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec) && !ec;
}

// Puts a finished temporary file or folder in out's place.
bool Commit(ExportFormat format, const fs::path& temp, const fs::path& out, bool replace,
            std::string& error) {
  const bool folder = format == ExportFormat::Sfz;
  const fs::path parent = ParentOf(out);
  // Three cases follow: a file that must not replace anything, a file or folder that a plain
  // rename can put in place, and a folder that takes over from an earlier export.
  if (!folder && !replace) {
    // Never over a file that appeared since it was checked.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE) != 0) {
      // These two codes mean that the kernel or the file system does not know RENAME_NOREPLACE;
      // any other is a real failure.
      if (errno != EINVAL && errno != ENOSYS) {
        error = errno == EEXIST ? out.string() + " exists (--force replaces it)"
                                : out.string() + ": " + SystemError();
        return false;
      }
      // A hard link also fails when out exists, so this way cannot overwrite either. Dropping the
      // temporary name afterwards leaves the file under out alone.
      if (::link(temp.c_str(), out.c_str()) != 0) {
        error = out.string() + ": " + SystemError();
        return false;
      }
      ::unlink(temp.c_str());
    }
  } else if (::rename(temp.c_str(), out.c_str()) != 0) {
    // A folder replaces only a missing or empty folder by a plain rename.
    if (!folder || !replace || (errno != ENOTEMPTY && errno != EEXIST) ||
        !IsEarlierSfzExport(out)) {
      error = errno == ENOTEMPTY || errno == EEXIST
                  ? out.string() + " is a folder that holds other files; it was not replaced"
                  : out.string() + ": " + SystemError();
      return false;
    }
    // Reached only with replace set and after out was looked through again; the check by
    // ExportTargetFree came before the samples were loaded, and the folder may have changed since.
    std::error_code ec;
    // The exchange swaps both names in one step, so out names a complete folder at each moment.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) {
      fs::remove_all(temp, ec);  // it holds the earlier export now
    } else {
      // Without an exchange the earlier export steps aside first and comes back on failure.
      const fs::path aside = TemporaryBeside(out);
      if (::rename(out.c_str(), aside.c_str()) != 0) {
        error = out.string() + ": " + SystemError();
        return false;
      }
      if (::rename(temp.c_str(), out.c_str()) != 0) {
        // The message is taken before the rename that brings the earlier export back, since that
        // call may change errno.
        error = out.string() + ": " + SystemError();
        ::rename(aside.c_str(), out.c_str());
        return false;
      }
      // The new export is already in place, so an error while clearing up is left in ec and does
      // not count.
      fs::remove_all(aside, ec);
    }
  }
  SyncDirectory(parent);
  return true;
}

struct LoadedSound {
  // Points into kit.sounds, so the KitNotes must outlive this and its list must not be changed or
  // sorted meanwhile.
  const ExportSound* sound;
  std::vector<int16_t> samples;
};

bool LoadSamples(const KitNotes& kit, const ExportProgress& progress,
                 std::vector<LoadedSound>& loaded, std::string& error) {
  size_t total = 0;
  const int n = static_cast<int>(kit.sounds.size());
  for (int k = 0; k < n; ++k) {
    const ExportSound& sound = kit.sounds[static_cast<size_t>(k)];
    // Called before the sound is read, counting from 1, so the last call has both numbers equal.
    if (progress) progress(k + 1, n, sound.name);
    // PlanKitNotes lets a sound without a WAV through, so that its note can still be listed; only
    // an export needs the samples.
    if (sound.wav.empty()) {
      error = sound.name + " has no WAV file";
      return false;
    }
    std::string reason;
    auto samples = ReadKitWav(sound.wav.string(), reason);
    if (!samples) {
      error = sound.wav.string() + ": " + reason;
      return false;
    }
    // Two bytes a sample. A total of exactly kMaxSampleBytes, 536870912 samples, still passes; the
    // check after each file stops a large kit before the rest is read.
    total += samples->size() * 2;
    if (total > kMaxSampleBytes) {
      error = "the kit's WAV files are too large to export together";
      return false;
    }
    loaded.push_back({&sound, std::move(*samples)});
  }
  return true;
}

bool WriteSfzFolder(const KitNotes& kit, const std::vector<LoadedSound>& loaded,
                    const fs::path& dir, std::string& error) {
  std::error_code ec;
  const fs::path samples = dir / kSamplesFolder;
  // dir is a new temporary folder, so a samples folder that already exists counts as an error
  // here.
  if (!fs::create_directory(samples, ec)) {
    error = samples.string() + ": " + ec.message();
    return false;
  }
  for (const LoadedSound& s : loaded) {
    // WriteNewFile refuses an existing name, so this relies on the distinct file names
    // PlanKitNotes gives. After a failure the files already written stay; WriteKitExport removes
    // the whole folder.
    if (!WriteNewFile(samples / s.sound->fileName, KitWavBytes(s.samples), error)) return false;
  }
  SyncDirectory(samples);
  if (!WriteNewFile(dir / (kit.fileStem + ".sfz"), SfzText(kit), error)) return false;
  SyncDirectory(dir);
  return true;
}

std::optional<std::string> HydrogenArchive(const KitNotes& kit,
                                           const std::vector<LoadedSound>& loaded,
                                           std::string& error) {
  const std::string folder = kit.fileStem + "/";
  std::vector<TarEntry> entries;
  // The folder gets an entry of its own, with a closing slash and no content, ahead of the files
  // inside it.
  entries.push_back({folder, {}});
  entries.push_back({folder + std::string(kDrumkitXml), HydrogenDrumkitXml(kit)});
  for (const LoadedSound& s : loaded)
    entries.push_back({folder + s.sound->fileName, KitWavBytes(s.samples)});
  // The current time goes into the archive, so two exports of one kit need not be equal byte for
  // byte.
  return TarGzBytes(entries, static_cast<int64_t>(std::time(nullptr)), error);
}

std::string SoundCount(size_t n) { return std::to_string(n) + (n == 1 ? " sound" : " sounds"); }

}  // namespace

std::optional<ExportFormat> ExportFormatFromName(std::string_view name) {
  // "SF2" and "sf2" are the same format. The names must stay in step with ExportFormatName, which
  // gives them in lower case.
  const std::string lower = Lower(name);
  if (lower == "sfz") return ExportFormat::Sfz;
  if (lower == "sf2") return ExportFormat::Sf2;
  if (lower == "hydrogen") return ExportFormat::Hydrogen;
  return std::nullopt;
}

std::string_view ExportFormatName(ExportFormat format) {
  switch (format) {
    case ExportFormat::Sfz: return "sfz";
    case ExportFormat::Sf2: return "sf2";
    case ExportFormat::Hydrogen: return "hydrogen";
  }
  // Reached only with a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new format is not handled.
  return {};
}

std::string_view ExportExtension(ExportFormat format) {
  switch (format) {
    // An SFZ export is a folder, so its name gets no extension.
    case ExportFormat::Sfz: return "";
    case ExportFormat::Sf2: return ".sf2";
    case ExportFormat::Hydrogen: return ".h2drumkit";
  }
  return {};
}

std::optional<KitNotes> PlanKitNotes(const fs::path& kitDir,
                                     const std::vector<NoteOverride>& overrides,
                                     std::string& error) {
  std::error_code ec;
  fs::path dir = WithoutTrailingSeparator(kitDir);
  if (!fs::is_directory(dir, ec)) {
    error = "not a directory: " + kitDir.string();
    return std::nullopt;
  }
  // Used for the name only; files are opened through dir. Inside kits/Rock the path "." becomes an
  // absolute one ending in "Rock/", and without its slash it yields "Rock".
  const fs::path named = WithoutTrailingSeparator(fs::absolute(dir, ec).lexically_normal());
  KitNotes kit;
  kit.kitName = PrintableText(KitDisplayName(named.filename().string()));
  // Names the .sfz file, the folder in the Hydrogen archive and the drumkit in its XML, so it has
  // to be fit for a path.
  kit.fileStem = SafeStem(kit.kitName);

  const std::vector<KitEntry> entries = ListKitEntries(dir);
  if (entries.empty()) {
    error = "the kit " + kit.kitName + " has no sounds";
    return std::nullopt;
  }
  std::vector<DrumSound> drums;
  std::set<std::string> fileNames;  // lower case: some file systems ignore case
  for (const KitEntry& entry : entries) {
    ExportSound sound;
    const std::string& file = entry.wavOnly ? entry.wavFile : entry.soundFile;
    // Taken from the file on disk, because KitEntry holds a recapitalised name: "HiHat.bf" stays
    // "HiHat" here instead of "Hihat".
    sound.name = PrintableText(fs::path(file).stem().string());
    if (!entry.wavFile.empty()) sound.wav = dir / entry.wavFile;
    if (!entry.wavOnly) sound.soundFile = dir / entry.soundFile;
    const std::string stem = SafeStem(sound.name);
    sound.fileName = stem + ".wav";
    // "KICK.bf" and "Kick.bf" give "KICK.wav" and then "Kick_2.wav", since the set compares in
    // lower case. SafeStem can also make two names equal. The count goes on until a name is free,
    // even if a sound is really called "Kick_2".
    for (int twin = 2; !fileNames.insert(Lower(sound.fileName)).second; ++twin) {
      sound.fileName = stem + "_" + std::to_string(twin) + ".wav";
    }
    // drums and kit.sounds grow together, so one index means the same sound in both.
    drums.push_back({sound.name, ToneFrequency(sound.soundFile)});
    kit.sounds.push_back(std::move(sound));
  }

  const std::optional<std::vector<int>> notes = AssignDrumNotes(drums, overrides, error);
  if (!notes) return std::nullopt;
  for (size_t i = 0; i < kit.sounds.size(); ++i) kit.sounds[i].note = (*notes)[i];
  // Only after the notes are handed out, because they are matched to the sounds by index. Listings
  // and exports then run from the lowest note up.
  std::stable_sort(kit.sounds.begin(), kit.sounds.end(),
                   [](const ExportSound& a, const ExportSound& b) { return a.note < b.note; });
  return kit;
}

std::string NoteListText(const KitNotes& kit) {
  size_t width = 4;
  for (const ExportSound& s : kit.sounds) width = std::max(width, s.name.size());
  std::string text;
  for (const ExportSound& s : kit.sounds) {
    std::string note = std::to_string(s.note);
    // Pads to three places: "36" gets 3 - 2 = 1 blank. The minimum keeps the unsigned subtraction
    // from wrapping below zero.
    note.insert(0, 3 - std::min<size_t>(3, note.size()), ' ');
    const std::string_view gm = GmDrumName(s.note);
    // At least two blanks follow the longest name. With a width of 5, "Kick" gets 5 - 4 + 2 = 3.
    // Widths count bytes, not characters.
    text += s.name + std::string(width - s.name.size() + 2, ' ') + note + "  " +
            std::string(gm.empty() ? "-" : gm) + "\n";
  }
  return text;
}

bool ExportTargetFree(ExportFormat format, const fs::path& target, bool replace,
                      std::string& error) {
  const fs::path out = WithoutTrailingSeparator(target);
  std::error_code ec;
  // Such a path names an existing folder by its position, and no temporary name could be built
  // from it.
  if (out.empty() || out.filename() == "." || out.filename() == "..") {
    error = "not a name to write: " + target.string();
    return false;
  }
  if (!fs::is_directory(ParentOf(out), ec)) {
    error = "no such folder: " + ParentOf(out).string();
    return false;
  }
  // The link itself is looked at, so a link without a target counts as existing and is refused
  // further down.
  const fs::file_status status = fs::symlink_status(out, ec);
  if (!fs::exists(status)) return true;
  if (format == ExportFormat::Sfz) {
    // Free even without replace, because a plain rename can put a folder over an empty one.
    if (IsEmptyFolder(out)) return true;
    if (!fs::is_directory(status)) {
      error = out.string() + " is not a folder";
      return false;
    }
    if (!replace) {
      error = out.string() + " exists (--force replaces it)";
      return false;
    }
    // replace covers an earlier export only, never a folder that holds anything else.
    if (!IsEarlierSfzExport(out)) {
      error = out.string() + " is a folder that holds other files; it was not replaced";
      return false;
    }
    return true;
  }
  // Asked before replace, so even with it a file never takes the place of a folder, a link or a
  // device.
  if (!fs::is_regular_file(status)) {
    error = out.string() + " is not a file";
    return false;
  }
  if (!replace) {
    error = out.string() + " exists (--force replaces it)";
    return false;
  }
  return true;
}

ExportResult WriteKitExport(const KitNotes& kit, ExportFormat format, const fs::path& target,
                            bool replace, const ExportProgress& progress) {
  ExportResult result;
  const fs::path out = WithoutTrailingSeparator(target);
  // Done before any WAV is read, so a wrong target fails at once. The answer may be out of date
  // when the writing ends, which is why Commit guards the last step itself.
  if (!ExportTargetFree(format, out, replace, result.error)) return result;
  std::vector<LoadedSound> loaded;
  if (!LoadSamples(kit, progress, loaded, result.error)) return result;

  const fs::path temp = TemporaryBeside(out);
  bool written = false;
  std::error_code ec;
  if (format == ExportFormat::Sfz) {
    if (!fs::create_directory(temp, ec)) {
      result.error = temp.string() + ": " + ec.message();
      return result;
    }
    written = WriteSfzFolder(kit, loaded, temp, result.error);
  } else {
    std::optional<std::string> bytes;
    if (format == ExportFormat::Sf2) {
      std::vector<Sf2Sound> sounds;
      for (LoadedSound& s : loaded) {
        // The samples are moved out, so that they are not held twice; loaded is not read again
        // after this. Group 0 stands for no group here, where the Hydrogen XML uses -1.
        sounds.push_back({s.sound->name, s.sound->note, IsHat(s.sound->note) ? kHatGroup : 0,
                          std::move(s.samples)});
      }
      bytes = Sf2Bytes(kit.kitName, sounds);
    } else {
      bytes = HydrogenArchive(kit, loaded, result.error);
    }
    // Without bytes nothing is written, and the error is the one HydrogenArchive left.
    written = bytes && WriteNewFile(temp, *bytes, result.error);
  }
  if (!written || !Commit(format, temp, out, replace, result.error)) {
    // Works for a file, a folder, or nothing at all. Its own errors go to ec, so result.error
    // keeps the first cause.
    fs::remove_all(temp, ec);
    return result;
  }

  result.ok = true;
  result.written = out;
  if (format == ExportFormat::Sfz) {
    result.summary = "Wrote " + (out / (kit.fileStem + ".sfz")).string() + " and " +
                     std::to_string(kit.sounds.size()) + " WAV files in " +
                     (out / kSamplesFolder).string();
  } else {
    result.summary = "Wrote " + out.string() + " (" + SoundCount(kit.sounds.size()) + ")";
  }
  return result;
}

std::string SfzText(const KitNotes& kit) {
  std::string text = "// " + kit.kitName +
                     ": a drum kit from Boomforge, each sound on its General MIDI note.\n"
                     "<control>\n"
                     "// Sample paths are relative to this file.\n\n"
                     "<global>\n"
                     "loop_mode=one_shot\n"
                     "amp_veltrack=100\n";
  for (const ExportSound& s : kit.sounds) {
    const std::string note = std::to_string(s.note);
    const std::string_view gm = GmDrumName(s.note);
    // The name stands in a comment line, which a line break would end; PrintableText has already
    // replaced those in PlanKitNotes.
    text += "\n// " + s.name + (gm.empty() ? "" : ": " + std::string(gm)) + "\n";
    // With key and pitch_keycenter equal, as in key=38 pitch_keycenter=38, the sample plays at its
    // recorded pitch and on that one key.
    text += "<region> key=" + note + " pitch_keycenter=" + note +
            " loop_mode=one_shot amp_veltrack=100";
    // A hat belongs to the group and is also silenced by it, so an open hat stops when a closed
    // one is struck.
    if (IsHat(s.note))
      text += " group=" + std::to_string(kHatGroup) + " off_by=" + std::to_string(kHatGroup);
    // Alone at the end of its line, so that a blank in the name belongs to the path.
    text += "\nsample=" + std::string(kSamplesFolder) + "/" + s.fileName + "\n";
  }
  return text;
}

std::string HydrogenDrumkitXml(const KitNotes& kit) {
  // The name is the file stem, equal to the folder in the archive; the kit's full name appears in
  // the info text.
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<drumkit_info xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns=\"http://www.hydrogen-music.org/drumkit\">\n"
      " <name>" +
      XmlEscaped(kit.fileStem) +
      "</name>\n"
      " <author>Boomforge</author>\n"
      " <info>" +
      XmlEscaped(kit.kitName) +
      ": a drum kit from Boomforge, each instrument on its General MIDI note.</info>\n"
      " <license>undefined license</license>\n"
      " <image></image>\n"
      " <imageLicense>undefined license</imageLicense>\n"
      " <componentList>\n"
      "  <drumkitComponent>\n"
      "   <id>0</id>\n"
      "   <name>Main</name>\n"
      "   <volume>1</volume>\n"
      "  </drumkitComponent>\n"
      " </componentList>\n"
      " <instrumentList>\n";
  int id = 0;
  for (const ExportSound& s : kit.sounds) {
    // Each instrument has a single layer from 0 to 1, so one sample serves all velocities. Its
    // file name has no folder, because HydrogenArchive puts the WAVs beside drumkit.xml. The ids
    // count up from 0 in note order, and a muteGroup of -1 means none.
    x += "  <instrument>\n"
         "   <id>" +
         std::to_string(id++) +
         "</id>\n"
         "   <name>" +
         XmlEscaped(s.name) +
         "</name>\n"
         "   <volume>1</volume>\n"
         "   <isMuted>false</isMuted>\n"
         "   <isSoloed>false</isSoloed>\n"
         "   <pan>0</pan>\n"
         "   <pitchOffset>0</pitchOffset>\n"
         "   <randomPitchFactor>0</randomPitchFactor>\n"
         "   <gain>1</gain>\n"
         "   <applyVelocity>true</applyVelocity>\n"
         "   <filterActive>false</filterActive>\n"
         "   <filterCutoff>1</filterCutoff>\n"
         "   <filterResonance>0</filterResonance>\n"
         "   <Attack>0</Attack>\n"
         "   <Decay>0</Decay>\n"
         "   <Sustain>1</Sustain>\n"
         "   <Release>1000</Release>\n"
         "   <muteGroup>" +
         std::to_string(IsHat(s.note) ? kHatGroup : -1) +
         "</muteGroup>\n"
         "   <midiOutChannel>-1</midiOutChannel>\n"
         "   <midiOutNote>" +
         std::to_string(s.note) +
         "</midiOutNote>\n"
         "   <isStopNote>false</isStopNote>\n"
         "   <sampleSelectionAlgo>VELOCITY</sampleSelectionAlgo>\n"
         "   <isHihat>-1</isHihat>\n"
         "   <lower_cc>0</lower_cc>\n"
         "   <higher_cc>127</higher_cc>\n"
         "   <FX1Level>0</FX1Level>\n"
         "   <FX2Level>0</FX2Level>\n"
         "   <FX3Level>0</FX3Level>\n"
         "   <FX4Level>0</FX4Level>\n"
         "   <instrumentComponent>\n"
         "    <component_id>0</component_id>\n"
         "    <gain>1</gain>\n"
         "    <layer>\n"
         "     <filename>" +
         XmlEscaped(s.fileName) +
         "</filename>\n"
         "     <min>0</min>\n"
         "     <max>1</max>\n"
         "     <gain>1</gain>\n"
         "     <pitch>0</pitch>\n"
         "    </layer>\n"
         "   </instrumentComponent>\n"
         "  </instrument>\n";
  }
  x += " </instrumentList>\n</drumkit_info>\n";
  return x;
}

}  // namespace boomforge
