#pragma once

#include <filesystem>

namespace boomforge {

inline constexpr const char* kTempWavName = "BoomFrg~.tmp";

// TempWavPath: programDir/BoomFrg~.tmp, created (or emptied) to prove that
// the directory takes it; otherwise BoomFrg~.tmp, not created, in a directory
// of the system's temporary directory that belongs to this user alone.
std::filesystem::path MakeTempPath(const std::filesystem::path& programDir);

}  // namespace boomforge
