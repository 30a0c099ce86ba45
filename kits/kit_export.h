// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kits/gm_notes.h"

namespace boomforge {

// The instruments that players open directly: an SFZ folder, a SoundFont 2
// file and a Hydrogen drum kit.
enum class ExportFormat { Sfz, Sf2, Hydrogen };

// "sfz", "sf2", "hydrogen".
std::optional<ExportFormat> ExportFormatFromName(std::string_view name);
std::string_view ExportFormatName(ExportFormat format);
// What the target is called on disk: "" for the SFZ folder, ".sf2", ".h2drumkit".
std::string_view ExportExtension(ExportFormat format);

// One sound of a kit, as it goes into an export.
struct ExportSound {
  std::string name;           // the sound's name as on disk ("kick"), control characters as "?"
  std::string fileName;       // its WAV in the export, unique without regard to case ("kick.wav")
  std::filesystem::path wav;  // the kit's WAV; empty while it has none
  std::filesystem::path soundFile;  // empty for a WAV without a sound file
  int note = 0;
};

struct KitNotes {
  std::string kitName;              // the kit as the window shows it ("ANALOG")
  std::string fileStem;             // kitName made safe as a file name
  std::vector<ExportSound> sounds;  // in note order
};

// The kit's sounds (the sound list's entries) with their notes. Nothing, and
// a reason, for a kit that cannot be read or notes that cannot be given.
std::optional<KitNotes> PlanKitNotes(const std::filesystem::path& kitDir,
                                     const std::vector<NoteOverride>& overrides,
                                     std::string& error);

// One line per sound, "NAME  NOTE  GM NAME", in note order.
std::string NoteListText(const KitNotes& kit);

// Whether out may be written: it does not exist, is an empty folder (SFZ), or
// replace is given and out is a file (SF2, Hydrogen) or an earlier SFZ export
// (a folder of .sfz files and a samples folder of WAVs). A reason otherwise.
bool ExportTargetFree(ExportFormat format, const std::filesystem::path& out, bool replace,
                      std::string& error);

struct ExportResult {
  bool ok = false;
  std::string error;              // what went wrong, naming the file
  std::filesystem::path written;  // out, once written
  std::string summary;            // "Wrote OUT (14 sounds)": what a message shows
};

// Called before each sound goes into the export: k of n, with its name.
using ExportProgress = std::function<void(int k, int n, const std::string& name)>;

// Writes the kit to out in the format, under a temporary name beside out that
// is then renamed into place; an existing out is replaced only with replace.
// Every sound needs its WAV (16-bit mono 44.1 kHz); nothing is written otherwise.
ExportResult WriteKitExport(const KitNotes& kit, ExportFormat format,
                            const std::filesystem::path& out, bool replace,
                            const ExportProgress& progress = {});

// The texts that go into the exports, for the tests and the writers.
std::string SfzText(const KitNotes& kit);
std::string HydrogenDrumkitXml(const KitNotes& kit);

}  // namespace boomforge
