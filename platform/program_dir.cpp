// SPDX-License-Identifier: MIT
#include "platform/program_dir.h"

#include "platform/factory_seeding.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace boomforge {
namespace fs = std::filesystem;

namespace {
// Decides which directory the program works in and where its manual is.
// CurrentProgramDirectoryInputs collects the environment and the executable's directory, and
// ResolveProgramDirectory chooses from them without reading the environment itself. The choice can
// have effects on disk: when it falls to the user's data directory, that directory is created if
// needed and offered the factory kits.
constexpr const char* kHomeVariable = "BOOMFORGE_HOME";
// The installed data directory as seen from the installed programs' directory.
constexpr const char* kDataFromBin = BOOMFORGE_DATA_FROM_BIN;
}  // namespace

fs::path InstalledDataFromBin() { return kDataFromBin; }

fs::path ExecutableDirectory(const char* argv0) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();

  if (argv0 != nullptr && *argv0 != '\0') {
    const fs::path given(argv0);
    // A bare command name was found through PATH and says nothing about its directory, so it falls
    // through to the current directory.
    if (given.has_parent_path()) {
      const fs::path absolute = fs::absolute(given, ec);
      if (!ec) return absolute.parent_path();
    }
  }
  const fs::path current = fs::current_path(ec);
  return ec ? fs::path(".") : current;
}

ProgramDirectoryInputs CurrentProgramDirectoryInputs(const char* argv0) {
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    // An unset variable becomes an empty string, so the code that decides treats unset and empty
    // alike.
    return std::string(value != nullptr ? value : "");
  };
  ProgramDirectoryInputs inputs;
  inputs.boomforgeHome = variable(kHomeVariable);
  inputs.exeDir = ExecutableDirectory(argv0);
  inputs.xdgDataHome = variable("XDG_DATA_HOME");
  inputs.xdgCacheHome = variable("XDG_CACHE_HOME");
  inputs.home = variable("HOME");
  return inputs;
}

fs::path ProgramDirectory(const char* argv0) {
  const char* home = std::getenv(kHomeVariable);
  if (home != nullptr && *home != '\0') return fs::path(home);
  return ResolveProgramDirectory(CurrentProgramDirectoryInputs(argv0));
}

fs::path InstalledDataDirectory(const fs::path& exeDir) {
  std::error_code ec;
  // An empty exeDir would make the path relative to the current directory.
  if (exeDir.empty()) return {};
  // Normalised as text only: "/usr/bin" with "../share/boomforge" gives "/usr/share/boomforge",
  // without resolving links.
  const fs::path data = (exeDir / kDataFromBin).lexically_normal();
  // The kits folder is the sign of an installed copy; without it the result is empty and the
  // caller treats the program as portable.
  return fs::is_directory(data / "kits", ec) ? data : fs::path();
}

fs::path UserProgramDirectory(const ProgramDirectoryInputs& inputs) {
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (!inputs.xdgDataHome.empty() && fs::path(inputs.xdgDataHome).is_absolute()) {
    return fs::path(inputs.xdgDataHome) / "boomforge";
  }
  return fs::path(inputs.home) / ".local" / "share" / "boomforge";
}

fs::path ResolveProgramDirectory(const ProgramDirectoryInputs& inputs) {
  if (!inputs.boomforgeHome.empty()) return fs::path(inputs.boomforgeHome);

  // An installed copy never uses its bin directory: every folder there would
  // be taken for a kit.
  const fs::path installed = InstalledDataDirectory(inputs.exeDir);
  if (installed.empty() && DirectoryWritable(inputs.exeDir)) return inputs.exeDir;
  if (inputs.home.empty() && inputs.xdgDataHome.empty()) return inputs.exeDir;

  const fs::path user = UserProgramDirectory(inputs);
  // A portable folder that is read-only has its kits right beside the executable, so that folder
  // itself is the source.
  const fs::path factoryKits = installed.empty() ? inputs.exeDir : installed / "kits";
  // When the user's directory cannot be made, the executable's directory is returned even though
  // it may not be writable.
  return PrepareUserProgramDirectory(user, factoryKits) ? user : inputs.exeDir;
}

bool PrepareUserProgramDirectory(const fs::path& dir, const fs::path& factoryKits) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) fs::create_directories(dir, ec);
  // The outcome is tested instead of the error code, so a directory that another process made in
  // the meantime is accepted.
  if (!fs::is_directory(dir, ec)) return false;
  // A kit that cannot be given is no reason not to use the directory.
  SeedFactoryKits(dir, factoryKits);
  return true;
}

// The program directory's own manual wins over the installed one. When neither exists the first
// path is still returned, so the caller has a file name to report.
fs::path ManualPath(const fs::path& programDir, const fs::path& exeDir) {
  std::error_code ec;
  const fs::path own = programDir / kManualName;
  if (fs::is_regular_file(own, ec)) return own;
  const fs::path installed = InstalledDataDirectory(exeDir);
  if (!installed.empty() && fs::is_regular_file(installed / kManualName, ec)) {
    return installed / kManualName;
  }
  return own;
}

bool DirectoryWritable(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (ec || !fs::is_directory(status)) return false;
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
  // Creating a file in a directory takes search permission as well as write permission.
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace boomforge
