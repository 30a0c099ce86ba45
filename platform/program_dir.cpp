#include "platform/program_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace boomforge {
namespace fs = std::filesystem;

namespace {
constexpr const char* kHomeVariable = "BOOMFORGE_HOME";
}  // namespace

fs::path ExecutableDirectory(const char* argv0) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();

  if (argv0 != nullptr && *argv0 != '\0') {
    const fs::path given(argv0);
    if (given.has_parent_path()) {
      const fs::path absolute = fs::absolute(given, ec);
      if (!ec) return absolute.parent_path();
    }
  }
  const fs::path current = fs::current_path(ec);
  return ec ? fs::path(".") : current;
}

fs::path ProgramDirectory(const char* argv0) {
  const char* home = std::getenv(kHomeVariable);
  if (home != nullptr && *home != '\0') return fs::path(home);
  return ExecutableDirectory(argv0);
}

bool DirectoryWritable(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (ec || !fs::is_directory(status)) return false;
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace boomforge
