#pragma once

#include <filesystem>

namespace boomforge {

inline constexpr const char* kTempWavName = "BoomFrg~.tmp";

// TempWavPath: programDir/BoomFrg~.tmp, created (or emptied) to prove that
// the directory takes it; otherwise BoomFrg~.tmp in the system's temporary
// directory, not created.
std::filesystem::path MakeTempPath(const std::filesystem::path& programDir);

}  // namespace boomforge
