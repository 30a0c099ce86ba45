// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace boomforge {

// Where Save writes a sound named name in a kit: the files of that name
// already on disk (in whatever case), else name as typed.
struct SaveTargets {
  std::filesystem::path sound;  // NAME.bf
  std::filesystem::path wav;    // NAME.wav
  bool askOverwrite = false;    // a WAV of that name exists but no sound file
};

// Requires a plain name (IsPlainName).
SaveTargets FindSaveTargets(const std::filesystem::path& kitDir, const std::string& name);

// Copies from over to through an AtomicFile, so to is either left as it was
// or replaced by a whole copy (a link at to is replaced, not written through).
bool CopyFileSafely(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace boomforge
