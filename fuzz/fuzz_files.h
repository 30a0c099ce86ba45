// SPDX-License-Identifier: MIT
// Scratch directories and directory snapshots for the fuzz targets.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace boomforge::fuzzing {

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A fresh directory per input, on a memory file system when there is one
// (so that fsync costs nothing), removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path(ec);
    path_ = base / ("boomforge-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name in dir with what it is: contents, link target or kind.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> items;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
    const auto status = item.symlink_status(ec);
    std::string what = std::to_string(static_cast<int>(status.type())) + ":";
    if (std::filesystem::is_symlink(status)) {
      what += std::filesystem::read_symlink(item.path(), ec).string();
    } else if (std::filesystem::is_regular_file(status)) {
      what += ReadWhole(item.path());
    }
    items[item.path().filename().string()] = what;
  }
  return items;
}

}  // namespace boomforge::fuzzing
