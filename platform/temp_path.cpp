// SPDX-License-Identifier: MIT
#include "platform/temp_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/program_dir.h"

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// Creates or empties path, replacing a link there instead of emptying the
// file it points to. A file without the owner's write bit counts as a
// failure even when the open would succeed (as it does for root).
bool CreateOrEmpty(const fs::path& path) { return ReplaceFileAtomically(path.string(), ""); }

// A directory of the system's temporary directory that only this user can
// write: a fixed, predictable name there could be a link planted by another
// user, so the directory must be ours, not a link, and closed to others.
bool IsPrivateDirectory(const fs::path& dir) {
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

fs::path PrivateTempDirectory(const fs::path& systemTemp) {
  const fs::path own = systemTemp / ("boomforge-" + std::to_string(::geteuid()));
  ::mkdir(own.c_str(), 0700);
  if (IsPrivateDirectory(own)) return own;

  // The usual name is taken by something we do not trust: make a fresh one.
  std::string pattern = (systemTemp / "boomforge-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  return own;
}

}  // namespace

fs::path ScratchDirectory(const ProgramDirectoryInputs& inputs, const fs::path& programDir) {
  if (!inputs.boomforgeHome.empty() || programDir == inputs.exeDir) return programDir;
  fs::path cache;
  // A relative XDG_CACHE_HOME is invalid and ignored.
  if (!inputs.xdgCacheHome.empty() && fs::path(inputs.xdgCacheHome).is_absolute()) {
    cache = fs::path(inputs.xdgCacheHome);
  } else if (!inputs.home.empty()) {
    cache = fs::path(inputs.home) / ".cache";
  } else {
    return programDir;
  }
  const fs::path dir = cache / "boomforge";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    fs::create_directories(cache, ec);
    ::mkdir(dir.c_str(), 0700);
  }
  return dir;
}

fs::path MakeTempPath(const fs::path& programDir) {
  const fs::path own = programDir / kTempWavName;
  if (DirectoryWritable(programDir) && CreateOrEmpty(own)) {
    // Renders of a window that was killed leave their unfinished files here.
    RemoveStaleTemporaryFiles(programDir.string());
    return own;
  }

  std::error_code ec;
  fs::path systemTemp = fs::temp_directory_path(ec);
  if (ec) systemTemp = "/tmp";
  return PrivateTempDirectory(systemTemp) / kTempWavName;
}

}  // namespace boomforge
