// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

namespace boomforge {

// The list, in the user's data directory, of the factory files that were
// offered to it: one "kit/file" per line.
inline constexpr const char* kSeededListName = "factory-seeded.txt";

// Gives dir the factory kits' files it has not been offered yet, so that a
// new kit or sound of a later version reaches an existing user, while a file
// the user deleted stays deleted and a file the user has is never replaced.
// A sound file is copied when the user has none of that name; its WAV only
// beside the very same sound file. Every file copied or found is remembered
// in the list. False when something could not be copied or remembered.
bool SeedFactoryKits(const std::filesystem::path& dir, const std::filesystem::path& factoryKits);

}  // namespace boomforge
