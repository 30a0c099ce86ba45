// SPDX-License-Identifier: MIT
#include "kits/kit_wav.h"

#include <utility>

#include "synth/wav_reader.h"
#include "synth/wav_writer.h"

namespace boomforge {
namespace {

// Longer than any sound the engine renders, short enough to hold in memory.
constexpr size_t kMaxKitWavSamples = size_t{128} * 1024 * 1024;
constexpr uint32_t kKitRate = 44100;

// The text names no file, so a caller has to add the path itself. Faults without a case of their
// own fall to the default.
const char* Reason(WavFault fault) {
  switch (fault) {
    case WavFault::Unreadable:
    case WavFault::NotAFile: return "cannot read";
    case WavFault::TooLong: return "too large";
    case WavFault::NotPcm16Mono:
    case WavFault::ImpossibleRate: return "not 16-bit mono 44.1 kHz PCM";
    default: return "not a WAV file";
  }
}

}  // namespace

std::optional<std::vector<int16_t>> ReadKitWav(const std::string& path, std::string& error) {
  Pcm16Wav wav = ReadPcm16Wav(path, kMaxKitWavSamples);
  if (wav.fault != WavFault::None) {
    error = Reason(wav.fault);
    return std::nullopt;
  }
  // A well-formed file at another rate, such as 48000, gets this far without a fault and is
  // refused with the same text as a wrong sample format.
  if (wav.sampleRate != kKitRate) {
    error = Reason(WavFault::NotPcm16Mono);
    return std::nullopt;
  }
  if (wav.samples.empty()) {
    error = "holds no samples";
    return std::nullopt;
  }
  // A member of a local is not moved implicitly; without the move the whole buffer would be
  // copied, up to 256 MiB.
  return std::move(wav.samples);
}

std::string KitWavBytes(const std::vector<int16_t>& samples) {
  const auto header = WaveHeader(static_cast<uint32_t>(samples.size()));
  std::string bytes(header.begin(), header.end());
  bytes.reserve(bytes.size() + 2 * samples.size());
  // Low byte first, as WAV requires, whatever the machine's byte order: -2 becomes 0xFFFE and is
  // written as FE FF.
  for (const int16_t s : samples) {
    const auto u = static_cast<uint16_t>(s);
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

}  // namespace boomforge
