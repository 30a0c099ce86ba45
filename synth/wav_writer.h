// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

namespace boomforge {

inline constexpr size_t kWaveHeaderSize = 44;
inline constexpr size_t kWavWriteSize = 65536;

// The canonical 44-byte RIFF/WAVE header of 16-bit mono PCM at 44100 Hz.
std::array<uint8_t, kWaveHeaderSize> WaveHeader(uint32_t sampleCount);

// A WAV file written from its first byte: the header, then the blocks,
// gathered into writes of up to kWavWriteSize bytes (a write per block cost
// more than a block's conversion). A failed write shows in the WriteBlock or
// Close that makes it. The file takes its place only on Close, whole
// (AtomicFile): until then, and after a failure, whatever was at the path
// stays as it was.
class WavWriter {
 public:
  // Empty error() when the file is open.
  explicit WavWriter(const std::string& path);
  // Gathers the bytes in buffer (its contents dropped), which outlives the
  // writer. target as for AtomicFile.
  WavWriter(const std::string& path, std::vector<uint8_t>& buffer,
            AtomicFile::Target target = AtomicFile::kMayExist);
  // pending_ may refer to own_: a copy would write into the original's buffer.
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& error() const { return file_.error(); }

  bool WriteHeader(uint32_t sampleCount);
  bool WriteBlock(const int16_t* samples, size_t count);
  // Puts the file in place; false when it could not be written whole.
  bool Close();
  // Hands the whole file to batch, whose Commit puts it in place; false
  // when a write failed.
  bool Finish(AtomicFileBatch& batch);
  // Drops what was written (after a write failure); the path keeps its old file.
  void Discard();

 private:
  bool Put(const uint8_t* bytes, size_t size);
  bool Flush();

  AtomicFile file_;
  std::vector<uint8_t> own_;
  std::vector<uint8_t>& pending_;  // bytes not written yet
};

}  // namespace boomforge
