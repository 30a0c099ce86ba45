// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace boomforge::test {

// Reads a WAV file back so that tests can check its contents. ReadBytes turns the file into
// unsigned bytes, Le16 and Le32 assemble little-endian numbers from them, and ReadSamples runs the
// first two over the sample data.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  const std::string bytes = testing::ReadFile(path);
  return {bytes.begin(), bytes.end()};
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened before its shift, since 0x80 or more shifted by 24 would reach the
  // sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The samples after the 44-byte header.
inline std::vector<int16_t> ReadSamples(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<int16_t> samples;
  // An odd last byte is dropped.
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(Le16(bytes, at)));
  }
  return samples;
}

using testing::TempDir;

}  // namespace boomforge::test
