// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boomforge {

// Zero samples after each sample's data, as SoundFont 2 asks.
inline constexpr size_t kSf2SamplePadding = 46;
// Names in the preset, instrument and sample headers.
inline constexpr size_t kSf2NameLength = 20;

struct Sf2Sound {
  std::string name;
  int note = 60;                 // played on this key only, unchanged in pitch
  int exclusiveClass = 0;        // sounds of one class cut each other off; 0 for none
  std::vector<int16_t> samples;  // mono, 44100 Hz
};

// A SoundFont 2.01 file of one percussion preset (bank 128, preset 0) named
// kitName, whose one instrument holds a zone per sound.
std::string Sf2Bytes(const std::string& kitName, const std::vector<Sf2Sound>& sounds);

}  // namespace boomforge
