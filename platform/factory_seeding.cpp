// SPDX-License-Identifier: MIT
#include "platform/factory_seeding.h"

#include "platform/program_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// Gives the user's folder a copy of each factory sound once, and keeps a list there of what was
// given, so that a file the user deletes stays deleted. SeedFactoryKits goes through the factory
// kits in sorted order, checks each file against the list and the user's own files, and copies
// what is new through CopyNew. The list is read at the start and written after all copying, with
// entries of the form kit/file in the factory's spelling.
constexpr const char* kListHeader =
    "# Factory sounds already given to this folder; delete a line to get that file back.";

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for the negative values that
  // non-ASCII bytes have where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Kits and sounds are matched without regard to case, as the window matches them.
std::optional<fs::path> FindIgnoringCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // An exact match wins over another spelling and saves listing the folder.
  if (fs::exists(dir / name, ec)) return dir / name;
  const std::string wanted = Lower(name);
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (Lower(entry.path().filename().string()) == wanted) return entry.path();
  }
  return std::nullopt;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> ReadList(const fs::path& path) {
  std::set<std::string> list;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Lets a list saved with CRLF line ends still match its entries.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') list.insert(line);
  }
  return list;
}

bool WriteList(const fs::path& path, const std::set<std::string>& list) {
  const fs::path temp = path.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << kListHeader << "\n";
    for (const std::string& line : list) out << line << "\n";
    // Flushed before the check, so that an error such as a full disk shows while the old list is
    // still in place.
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

// Copies through a temporary name and links it into place, so that a file of
// that name appearing meanwhile is never replaced and no half copy is left.
bool CopyNew(const fs::path& from, const fs::path& to) {
  const fs::path temp = to.parent_path() / (".seeding-" + to.filename().string());
  std::error_code ec;
  // A killed run may have left this name, and copy_file refuses a target that exists.
  fs::remove(temp, ec);
  if (!fs::copy_file(from, temp, ec) || ec) {
    fs::remove(temp, ec);
    return false;
  }
  // Unlike rename, link fails when the name is taken. Both names must be on one file system, hence
  // the temporary file beside its target.
  const bool linked = ::link(temp.c_str(), to.c_str()) == 0;
  fs::remove(temp, ec);
  return linked;
}

std::vector<fs::path> SortedFiles(const fs::path& dir, bool directories) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::error_code kind;
    if (directories ? entry.is_directory(kind) : entry.is_regular_file(kind)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

bool SeedFactoryKits(const fs::path& dir, const fs::path& factoryKits) {
  if (!DirectoryWritable(dir)) return false;
  const fs::path listPath = dir / kSeededListName;
  std::set<std::string> list = ReadList(listPath);
  const std::set<std::string> before = list;
  bool ok = true;

  for (const fs::path& kit : SortedFiles(factoryKits, true)) {
    const std::string kitName = kit.filename().string();
    // The slash keeps a kit Drums from matching an entry such as Drums2/kick.bf.
    const std::string prefix = kitName + "/";
    // One remaining entry is enough to count as seeded, so a deleted kit returns only when all its
    // lines are gone from the list.
    const bool kitSeededBefore =
        std::any_of(before.begin(), before.end(),
                    [&prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    if (kitSeededBefore && !FindIgnoringCase(dir, kitName)) continue;  // the user deleted the kit
    std::vector<fs::path> files = SortedFiles(kit, false);
    // Sound files first, so that a WAV finds its sound already copied.
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& f) { return Lower(f.extension().string()) == ".bf"; });
    for (const fs::path& file : files) {
      const std::string name = file.filename().string();
      const std::string entry = prefix + name;
      if (list.count(entry) != 0) continue;
      const std::string extension = Lower(file.extension().string());
      if (extension != ".bf" && extension != ".wav") continue;

      std::error_code ec;
      // Looked up anew for each file, since an earlier one may have created the folder.
      std::optional<fs::path> userKit = FindIgnoringCase(dir, kitName);
      if (userKit && !fs::is_directory(*userKit, ec)) continue;
      if (userKit && FindIgnoringCase(*userKit, name)) {
        list.insert(entry);  // the user's own file of that name
        continue;
      }
      if (extension == ".wav") {
        // A WAV belongs beside exactly the sound it was rendered from.
        fs::path sound = file;
        sound.replace_extension(".bf");
        const std::optional<fs::path> userSound =
            userKit ? FindIgnoringCase(*userKit, sound.filename().string()) : std::nullopt;
        // A WAV skipped here is not listed, so a later run checks it again. If the user has edited
        // kick.bf, the factory's kick.wav would no longer sound like it.
        if (!userSound || ReadAll(*userSound) != ReadAll(sound)) continue;
      }
      if (!userKit) {
        userKit = dir / kitName;
        // create_directory gives false for a folder that already exists, so one made meanwhile is
        // accepted by the second test.
        if (!fs::create_directory(*userKit, ec) && !fs::is_directory(*userKit, ec)) {
          ok = false;
          continue;
        }
      }
      if (DirectoryWritable(*userKit) && CopyNew(file, *userKit / name)) {
        list.insert(entry);
      } else {
        // The file stays off the list and is tried again next time; the others still go ahead.
        ok = false;
      }
    }
  }
  // If a run is killed before this, the next one finds the copied files in the user's kit and
  // lists them then.
  if (list != before && !WriteList(listPath, list)) ok = false;
  return ok;
}

}  // namespace boomforge
