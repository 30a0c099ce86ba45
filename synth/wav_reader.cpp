// SPDX-License-Identifier: MIT
#include "synth/wav_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

namespace boomforge {
namespace {

// Turns WAV bytes or a WAV file into 16-bit mono samples with their rate, or into a fault without
// samples. ReadPcm16Wav checks the opened file and gathers it under a byte limit, then hands the
// bytes to ParsePcm16Wav, which walks the chunks from offset 12 and returns at the first data
// chunk. A format chunk has to come before that one, as it decides whether the samples can be
// taken at all.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Room for the header and a few foreign chunks beside the samples.
constexpr size_t kChunkAllowance = 1024 * 1024;

// The casts go through uint8_t first: where char is signed, a byte like 0xAC would widen with its
// high bits set and spoil the OR. The caller checks that four bytes exist at at.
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

Pcm16Wav Fault(WavFault fault) {
  Pcm16Wav wav;
  wav.fault = fault;
  return wav;
}

}  // namespace

Pcm16Wav ParsePcm16Wav(std::string_view bytes, size_t maxSamples) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return Fault(WavFault::NotWav);
  bool haveFormat = false;
  uint32_t rate = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const size_t size = Le32(bytes, at + 4);
    const size_t body = at + 8;
    const size_t available = std::min(size, bytes.size() - body);
    if (id == "fmt ") {
      if (available < 16) return Fault(WavFault::Damaged);
      uint16_t format = Le16(bytes, body);
      // The extensible format keeps the real code in the first two bytes of its sub-format, at
      // offset 24, so 26 bytes must be there to read it.
      if (format == kFormatExtensible && available >= 26) format = Le16(bytes, body + 24);
      const uint16_t channels = Le16(bytes, body + 2);
      const uint16_t bits = Le16(bytes, body + 14);
      rate = Le32(bytes, body + 4);
      if (format != kFormatPcm || channels != 1 || bits != 16) {
        Pcm16Wav wav = Fault(WavFault::NotPcm16Mono);
        wav.channels = channels;
        wav.bits = bits;
        return wav;
      }
      if (rate < 1000 || rate > 768000) return Fault(WavFault::ImpossibleRate);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Fault(WavFault::Damaged);
      // An odd last byte is dropped: 9 bytes give 4 samples.
      const size_t count = available / 2;
      if (count > maxSamples) return Fault(WavFault::TooLong);
      Pcm16Wav wav;
      wav.sampleRate = rate;
      wav.channels = 1;
      wav.bits = 16;
      wav.samples.resize(count);
      for (size_t i = 0; i < count; ++i)
        wav.samples[i] = static_cast<int16_t>(Le16(bytes, body + 2 * i));
      return wav;
    }
    // Chunks are padded to an even size.
    if (size > bytes.size() - body) break;
    // A 3-byte body at 20 puts the next chunk at 24. The check above keeps at within one byte of
    // the end, where the loop stops.
    at = body + size + (size & 1);
  }
  return Fault(haveFormat ? WavFault::NoData : WavFault::Damaged);
}

Pcm16Wav ReadPcm16Wav(const std::filesystem::path& path, size_t maxSamples) {
  const size_t maxBytes = maxSamples * 2 + kChunkAllowance;
  // O_NONBLOCK lets the open of a pipe without a writer return at once, so that fstat can turn it
  // away. Asking fstat about the descriptor, not the path, judges the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fault(WavFault::Unreadable);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fault(WavFault::NotAFile);
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return Fault(WavFault::TooLong);
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return Fault(WavFault::Unreadable);
    }
    if (got == 0) break;
    bytes.append(buffer.data(), static_cast<size_t>(got));
    // The file may grow while it is read.
    if (bytes.size() > maxBytes) {
      ::close(fd);
      return Fault(WavFault::TooLong);
    }
  }
  ::close(fd);
  return ParsePcm16Wav(bytes, maxSamples);
}

}  // namespace boomforge
