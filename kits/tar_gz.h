// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boomforge {

struct TarEntry {
  std::string path;   // "/"-separated, relative; a folder's path ends in "/"
  std::string bytes;  // a file's contents
};

// A gzip-compressed ustar archive of the entries, in their order, each dated
// mtime (seconds since 1970). Nothing, and a reason, for a path the format
// cannot hold or a failure of the compressor.
std::optional<std::string> TarGzBytes(const std::vector<TarEntry>& entries, int64_t mtime,
                                      std::string& error);

}  // namespace boomforge
