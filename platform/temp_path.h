// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

#include "platform/program_dir.h"

namespace boomforge {

inline constexpr const char* kTempWavName = "BoomFrg~.tmp";

// TempWavPath: programDir/BoomFrg~.tmp, created (or emptied) to prove that
// the directory takes it; otherwise BoomFrg~.tmp, not created, in a directory
// of the system's temporary directory that belongs to this user alone.
std::filesystem::path MakeTempPath(const std::filesystem::path& programDir);

// The directory that takes BoomFrg~.tmp: a portable folder (or
// $BOOMFORGE_HOME) keeps it beside the programs; a copy whose program
// directory is the user's data directory keeps it in $XDG_CACHE_HOME/boomforge
// (~/.cache/boomforge), created here, readable by the user alone.
std::filesystem::path ScratchDirectory(const ProgramDirectoryInputs& inputs,
                                       const std::filesystem::path& programDir);

}  // namespace boomforge
