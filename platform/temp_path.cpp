#include "platform/temp_path.h"

#include <fstream>
#include <system_error>

#include "platform/program_dir.h"

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// Creates or empties path. An existing file without the owner's write bit
// counts as a failure even when the open would succeed (as it does for root).
bool CreateOrEmpty(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) return false;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.close();
  return !out.fail();
}

}  // namespace

fs::path MakeTempPath(const fs::path& programDir) {
  const fs::path own = programDir / kTempWavName;
  if (DirectoryWritable(programDir) && CreateOrEmpty(own)) return own;

  std::error_code ec;
  fs::path systemTemp = fs::temp_directory_path(ec);
  if (ec) systemTemp = "/tmp";
  return systemTemp / kTempWavName;
}

}  // namespace boomforge
