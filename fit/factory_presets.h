// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string_view>

namespace boomforge {

struct FactoryPreset {
  std::string_view name;   // "analog/kick.bf"
  std::string_view bytes;  // the sound file as shipped
};

// Every sound of the factory kits, sorted by name.
std::span<const FactoryPreset> FactoryPresets();

}  // namespace boomforge
