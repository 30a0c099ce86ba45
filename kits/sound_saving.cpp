#include "kits/sound_saving.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "kits/kit_directory.h"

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
  std::string pattern = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  ::close(fd);
  const fs::path temp = pattern;

  bool ok;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 16);
    while (out && in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      out.write(buffer.data(), in.gcount());
    }
    ok = in.eof() && !in.bad();
    out.close();
    ok = ok && !out.fail();
  }
  std::error_code ec;
  if (ok) {
    // mkstemp makes the file private; a WAV is as readable as its neighbours.
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read, ec);
    fs::rename(temp, to, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

}  // namespace boomforge
