// SPDX-License-Identifier: MIT
#include "synth/wav_writer.h"

#include <bit>
#include <cstring>
#include <utility>

#include "synth/engine_constants.h"

namespace boomforge {
namespace {

// Lays out a 16-bit mono WAV byte by byte and gathers its header and blocks into large writes on
// an AtomicFile. Bytes pass through Put, which empties the buffer with Flush when the next piece
// would not fit. The header goes first and must already hold the final sample count, since nothing
// goes back to patch it. Close or Finish writes the rest and only then commits the file or gives
// it to a batch.
void Put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v & 0xff);
  at[1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

void Put32(uint8_t* at, uint32_t v) {
  Put16(at, v & 0xffff);
  Put16(at + 2, v >> 16);
}

}  // namespace

std::array<uint8_t, kWaveHeaderSize> WaveHeader(uint32_t sampleCount) {
  constexpr uint32_t kChannels = 1;
  constexpr uint32_t kBlockAlign = 2;
  constexpr uint32_t kBitsPerSample = 16;
  const uint32_t dataSize = sampleCount * kBlockAlign * kChannels;
  std::array<uint8_t, kWaveHeaderSize> h{};
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 of header, plus the data. 100
  // samples give 200 data bytes and 236 here.
  Put32(&h[4], 36 + dataSize);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Put32(&h[16], 16);
  Put16(&h[20], 1);  // PCM
  Put16(&h[22], kChannels);
  Put32(&h[24], kSampleRate);
  Put32(&h[28], kSampleRate * kBlockAlign);
  Put16(&h[32], kBlockAlign);
  Put16(&h[34], kBitsPerSample);
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], dataSize);
  return h;
}

// own_ is not built yet when its reference is passed on. The other constructor only binds pending_
// to it and first uses it in its body, when own_ exists.
WavWriter::WavWriter(const std::string& path) : WavWriter(path, own_) {}

WavWriter::WavWriter(const std::string& path, std::vector<uint8_t>& buffer, AtomicFile::Target target)
    : file_(path, target), pending_(buffer) {
  pending_.clear();
  pending_.reserve(kWavWriteSize);
}

bool WavWriter::Put(const uint8_t* bytes, size_t size) {
  if (pending_.size() + size > kWavWriteSize && !Flush()) return false;
  pending_.insert(pending_.end(), bytes, bytes + size);
  return true;
}

bool WavWriter::Flush() {
  const bool written = file_.Write(pending_.data(), pending_.size());
  // Emptied even after a failed write, so a caller must stop at the first false: those bytes are
  // not tried again.
  pending_.clear();
  return written;
}

bool WavWriter::WriteHeader(uint32_t sampleCount) {
  const auto header = WaveHeader(sampleCount);
  return Put(header.data(), header.size());
}

bool WavWriter::WriteBlock(const int16_t* samples, size_t count) {
  const size_t n = count < kBlockLength ? count : kBlockLength;
  if constexpr (std::endian::native == std::endian::little) {
    return Put(reinterpret_cast<const uint8_t*>(samples), 2 * n);  // the file's byte order already
  }
  std::array<uint8_t, 2 * kBlockLength> bytes;
  for (size_t j = 0; j < n; ++j) {
    Put16(&bytes[2 * j], static_cast<uint16_t>(samples[j]));
  }
  return Put(bytes.data(), 2 * n);
}

bool WavWriter::Close() { return Flush() && file_.Commit(); }

bool WavWriter::Finish(AtomicFileBatch& batch) {
  if (!Flush()) return false;
  batch.Add(std::move(file_));
  return true;
}

void WavWriter::Discard() {
  pending_.clear();
  file_.Abandon();
}

}  // namespace boomforge
