// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace boomforge {

// The samples of an uncompressed WAV file, read a piece at a time, so that
// playing a file of any length holds only one piece of it in memory.
class WavStream {
 public:
  // How Read gives the samples: little-endian, channels interleaved.
  // 24-bit files are read as Signed32 (the sample in the upper three bytes).
  enum class Format { Unsigned8, Signed16, Signed32, Float32 };
  // What Open found when the file is a WAV whose coding this reader lacks
  // (ADPCM, A-law, ...): the caller may decode it whole if it is small.
  enum class Opened { Ok, Failed, OtherCoding };

  WavStream() = default;
  ~WavStream();
  WavStream(const WavStream&) = delete;
  WavStream& operator=(const WavStream&) = delete;

  Opened Open(const std::string& path);
  const std::string& error() const { return error_; }

  Format format() const { return format_; }
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  size_t frameBytes() const;  // of the samples Read gives
  uint64_t fileBytes() const { return fileBytes_; }

  // Up to `bytes` bytes of whole frames; 0 at the end (or after a read error).
  size_t Read(uint8_t* out, size_t bytes);

 private:
  Opened Fail(const std::string& reason, Opened result = Opened::Failed);

  int fd_ = -1;
  Format format_ = Format::Signed16;
  int channels_ = 0;
  int rate_ = 0;
  int fileSampleBytes_ = 0;  // bytes of one sample in the file
  uint64_t dataLeft_ = 0;    // bytes of sample data not read yet
  uint64_t fileBytes_ = 0;
  std::string error_;
};

}  // namespace boomforge
