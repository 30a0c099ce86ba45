// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace boomforge {

// Longer sounds are not shown: about 95 s at 44100 Hz.
inline constexpr size_t kMaxWavSamples = size_t{1} << 22;

// The samples of a 16-bit mono PCM WAV file, the format the renderer writes.
struct WavSound {
  std::vector<int16_t> samples;
  int sampleRate = 44100;
};

struct WavReadResult {
  bool ok = false;
  WavSound sound;
  std::string error;  // why the file cannot be shown, when !ok
};

// Walks the RIFF chunks; a data chunk that claims more than the file holds
// gives what is there (a WAV cut short still shows its beginning).
WavReadResult ParseWav(std::string_view bytes);

// Only regular files are read, so a pipe or a device cannot hang the caller.
WavReadResult ReadWavFile(const std::filesystem::path& path);

}  // namespace boomforge
