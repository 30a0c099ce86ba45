// SPDX-License-Identifier: MIT
#include "kits/kit_wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "synth/wav_writer.h"

namespace boomforge {
namespace {

// Longer than any sound the engine renders, short enough to hold in memory.
constexpr std::uintmax_t kMaxWavBytes = 256u * 1024 * 1024;
constexpr uint16_t kPcm = 1;

uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// The whole of a regular file; a pipe or a device is refused, never waited for.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    error = "cannot read";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxWavBytes) {
    ::close(fd);
    error = "too large";
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  bool failed = false;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;  // a file that shrank meanwhile reads as cut short
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  if (failed) error = "cannot read";
  return !failed;
}

}  // namespace

std::optional<std::vector<int16_t>> ReadKitWav(const std::string& path, std::string& error) {
  std::string bytes;
  if (!ReadRegularFile(path, bytes, error)) return std::nullopt;
  const std::string_view b(bytes);
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
    error = "not a WAV file";
    return std::nullopt;
  }
  bool formatSeen = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string_view id = b.substr(at, 4);
    const uint32_t length = Le32(b, at + 4);
    const size_t body = at + 8;
    // A data chunk cut short (a render that stopped) still holds its whole samples.
    const size_t available = std::min<size_t>(length, b.size() - body);
    if (id == "fmt ") {
      if (available < 16 || Le16(b, body) != kPcm || Le16(b, body + 2) != 1 ||
          Le32(b, body + 4) != 44100 || Le16(b, body + 14) != 16) {
        error = "not 16-bit mono 44.1 kHz PCM";
        return std::nullopt;
      }
      formatSeen = true;
    } else if (id == "data") {
      if (!formatSeen) break;
      std::vector<int16_t> samples(available / 2);
      for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(Le16(b, body + 2 * i));
      }
      if (samples.empty()) {
        error = "holds no samples";
        return std::nullopt;
      }
      return samples;
    }
    at = body + length + (length & 1);
  }
  error = "not a WAV file";
  return std::nullopt;
}

std::string KitWavBytes(const std::vector<int16_t>& samples) {
  const auto header = WaveHeader(static_cast<uint32_t>(samples.size()));
  std::string bytes(header.begin(), header.end());
  bytes.reserve(bytes.size() + 2 * samples.size());
  for (const int16_t s : samples) {
    const auto u = static_cast<uint16_t>(s);
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

}  // namespace boomforge
