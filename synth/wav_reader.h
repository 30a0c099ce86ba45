// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace boomforge {

// Why a file does not read as 16-bit mono PCM; the wording is the caller's.
enum class WavFault {
  None,
  Unreadable,
  NotAFile,
  TooLong,
  NotWav,
  Damaged,
  NotPcm16Mono,
  ImpossibleRate,
  NoData,
};

struct Pcm16Wav {
  WavFault fault = WavFault::None;
  std::vector<int16_t> samples;
  uint32_t sampleRate = 0;
  // As the format chunk states them, for a NotPcm16Mono reason.
  uint16_t channels = 0;
  uint16_t bits = 0;
};

// The samples of a 16-bit mono PCM WAV file, the format the renderer writes.
// Foreign chunks are skipped; a data chunk that claims more than the file holds
// gives its whole samples (a WAV cut short keeps its beginning). More than
// maxSamples is refused before any is copied.
Pcm16Wav ParsePcm16Wav(std::string_view bytes, size_t maxSamples);

// Only a regular file is read, so a pipe or a device cannot hang the caller.
Pcm16Wav ReadPcm16Wav(const std::filesystem::path& path, size_t maxSamples);

}  // namespace boomforge
