// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builders of WAV files byte by byte, for tests that need files the renderer
// would never write (other formats, odd chunks) or must not link it.
namespace boomforge::testing {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline std::string Chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  PutLe(out, static_cast<uint32_t>(body.size()), 4);
  out += body;
  if (body.size() % 2 != 0) out.push_back('\0');
  return out;
}

inline std::string FormatBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::string body;
  PutLe(body, format, 2);
  PutLe(body, channels, 2);
  PutLe(body, rate, 4);
  PutLe(body, rate * channels * bits / 8, 4);
  PutLe(body, static_cast<uint32_t>(channels * bits / 8), 2);
  PutLe(body, bits, 2);
  return body;
}

inline std::string SampleBytes(const std::vector<int16_t>& samples) {
  std::string out;
  for (const int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
  return out;
}

inline std::string Riff(const std::string& chunks) {
  std::string out = "RIFF";
  PutLe(out, static_cast<uint32_t>(4 + chunks.size()), 4);
  return out + "WAVE" + chunks;
}

// The file the renderer writes: 16-bit mono PCM.
inline std::string MonoWav(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
  return Riff(Chunk("fmt ", FormatBody(1, 1, rate, 16)) + Chunk("data", SampleBytes(samples)));
}

}  // namespace boomforge::testing
