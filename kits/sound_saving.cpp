// SPDX-License-Identifier: MIT
#include "kits/sound_saving.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "kits/kit_directory.h"
#include "platform/atomic_file.h"

namespace boomforge {
namespace fs = std::filesystem;

SaveTargets FindSaveTargets(const fs::path& kitDir, const std::string& name) {
  std::string soundFile;
  for (const KitEntry& entry : ListKitEntries(kitDir)) {
    if (entry.wavOnly || !SameNameIgnoringCase(entry.name, name)) continue;
    // Two sound files that differ only in case: the exact spelling wins.
    if (soundFile.empty() || fs::path(entry.soundFile).stem() == name) soundFile = entry.soundFile;
  }
  const std::string wavFile = FindWavFile(kitDir, name);

  SaveTargets targets;
  targets.askOverwrite = soundFile.empty() && !wavFile.empty();
  targets.sound = kitDir / (soundFile.empty() ? name + ".bf" : soundFile);
  // A new WAV takes the sound file's spelling, as a generated one does.
  targets.wav = kitDir / (wavFile.empty() ? targets.sound.stem().string() + ".wav" : wavFile);
  return targets;
}

bool CopyFileSafely(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  AtomicFile out(to.string());
  std::vector<char> buffer(1 << 16);
  while (out.IsOpen() && in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (!out.Write(buffer.data(), static_cast<size_t>(in.gcount()))) return false;
  }
  return in.eof() && !in.bad() && out.Commit();
}

}  // namespace boomforge
