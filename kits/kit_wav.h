// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boomforge {

// The samples of a 16-bit mono 44.1 kHz PCM WAV file, the only kind a kit
// exports. Chunks other than "fmt " and "data" are skipped; only regular
// files are read, so a pipe cannot hang the export. Nothing, and a reason,
// for any other file.
std::optional<std::vector<int16_t>> ReadKitWav(const std::string& path, std::string& error);

// The canonical file of such samples: the 44-byte header, then the data.
std::string KitWavBytes(const std::vector<int16_t>& samples);

}  // namespace boomforge
