#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace boomforge {

inline constexpr size_t kWaveHeaderSize = 44;

// The canonical 44-byte RIFF/WAVE header of 16-bit mono PCM at 44100 Hz.
std::array<uint8_t, kWaveHeaderSize> WaveHeader(uint32_t sampleCount);

// A WAV file written from its first byte: the header in one write, then the
// blocks. Unbuffered, so each call is one write.
class WavWriter {
 public:
  // Empty error() when the file is open.
  explicit WavWriter(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }

  bool WriteHeader(uint32_t sampleCount);
  bool WriteBlock(const int16_t* samples, size_t count);
  // Closes the file; false when the last data could not be written.
  bool Close();
  // Closes and deletes the file (after a write failure).
  void Discard();

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  bool Write(const void* data, size_t size);

  std::string path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string error_;
};

}  // namespace boomforge
