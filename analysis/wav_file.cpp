// SPDX-License-Identifier: MIT
#include "analysis/wav_file.h"

#include <utility>

#include "synth/wav_reader.h"

namespace boomforge {

namespace {

// Reads 16-bit mono PCM WAV data from memory or from a path and turns the reader's fault codes
// into messages for the user. Both entry points give the reader the same sample limit and pass its
// outcome to Shown, which takes the error text from Reason.
std::string Reason(const Pcm16Wav& wav) {
  switch (wav.fault) {
    case WavFault::None: return {};
    case WavFault::Unreadable: return "can't be read";
    case WavFault::NotAFile: return "not a file";
    case WavFault::TooLong: return "too long to show";
    case WavFault::NotWav: return "not a WAV file";
    case WavFault::Damaged: return "damaged WAV header";
    case WavFault::NotPcm16Mono:
      return "not 16-bit mono PCM (" + std::to_string(wav.channels) + " channels, " +
             std::to_string(wav.bits) + " bits)";
    case WavFault::ImpossibleRate: return "impossible sample rate";
    case WavFault::NoData: return "no sound data";
  }
  return "not a WAV file";
}

WavReadResult Shown(Pcm16Wav wav) {
  WavReadResult result;
  result.ok = wav.fault == WavFault::None;
  result.error = Reason(wav);
  result.sound.samples = std::move(wav.samples);
  // After a fault the rate keeps its default of 44100, so a rate the reader refused does not reach
  // the caller.
  if (result.ok) result.sound.sampleRate = static_cast<int>(wav.sampleRate);
  return result;
}

}  // namespace

WavReadResult ParseWav(std::string_view bytes) {
  return Shown(ParsePcm16Wav(bytes, kMaxWavSamples));
}

WavReadResult ReadWavFile(const std::filesystem::path& path) {
  return Shown(ReadPcm16Wav(path, kMaxWavSamples));
}

}  // namespace boomforge
