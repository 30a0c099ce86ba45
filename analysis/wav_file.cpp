// SPDX-License-Identifier: MIT
#include "analysis/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace boomforge {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Header and a few foreign chunks on top of the longest sound shown.
constexpr size_t kMaxWavFileBytes = kMaxWavSamples * 2 + 1024 * 1024;

uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               static_cast<uint8_t>(b[at + 1]) << 8);
}

WavReadResult Refused(std::string reason) {
  WavReadResult result;
  result.error = std::move(reason);
  return result;
}

}  // namespace

WavReadResult ParseWav(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return Refused("not a WAV file");
  bool haveFormat = false;
  uint32_t rate = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const size_t size = Le32(bytes, at + 4);
    const size_t body = at + 8;
    const size_t available = std::min(size, bytes.size() - body);
    if (id == "fmt ") {
      if (available < 16) return Refused("damaged WAV header");
      uint16_t format = Le16(bytes, body);
      if (format == kFormatExtensible && available >= 26) format = Le16(bytes, body + 24);
      const uint16_t channels = Le16(bytes, body + 2);
      const uint16_t bits = Le16(bytes, body + 14);
      rate = Le32(bytes, body + 4);
      if (format != kFormatPcm || channels != 1 || bits != 16)
        return Refused("not 16-bit mono PCM (" + std::to_string(channels) + " channels, " +
                       std::to_string(bits) + " bits)");
      if (rate < 1000 || rate > 768000) return Refused("impossible sample rate");
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Refused("damaged WAV header");
      const size_t count = available / 2;
      if (count > kMaxWavSamples) return Refused("too long to show");
      WavReadResult result;
      result.ok = true;
      result.sound.sampleRate = static_cast<int>(rate);
      result.sound.samples.resize(count);
      for (size_t i = 0; i < count; ++i)
        result.sound.samples[i] = static_cast<int16_t>(Le16(bytes, body + 2 * i));
      return result;
    }
    // Chunks are padded to an even size.
    if (size > bytes.size() - body) break;
    at = body + size + (size & 1);
  }
  return Refused(haveFormat ? "no sound data" : "damaged WAV header");
}

WavReadResult ReadWavFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Refused("can't be read");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refused("not a file");
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxWavFileBytes) {
    ::close(fd);
    return Refused("too long to show");
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return Refused("can't be read");
    }
    if (got == 0) break;
    bytes.append(buffer.data(), static_cast<size_t>(got));
    // The file may grow while it is read.
    if (bytes.size() > kMaxWavFileBytes) {
      ::close(fd);
      return Refused("too long to show");
    }
  }
  ::close(fd);
  return ParseWav(bytes);
}

}  // namespace boomforge
