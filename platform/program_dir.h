// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace boomforge {

// The program directory: $BOOMFORGE_HOME when it is set and not empty (taken
// as given; nothing is created); else the directory of the running executable
// when it is a portable program folder we may write in; else (an installed
// copy, or a read-only folder) the user's data directory, see below. argv0 is
// the last resort when the executable's path cannot be read.
std::filesystem::path ProgramDirectory(const char* argv0);

inline constexpr const char* kManualName = "boomfrg.html";

// Where an installed copy keeps its factory data (the kits and the manual):
// the configured data directory's boomforge folder, found from the programs'
// directory (<prefix>/bin/../share/boomforge by default). Empty when the
// executable is not installed that way.
std::filesystem::path InstalledDataDirectory(const std::filesystem::path& exeDir);

// The configured path from the installed programs to the data directory.
std::filesystem::path InstalledDataFromBin();

// What ProgramDirectory decides from, so that tests can give their own.
struct ProgramDirectoryInputs {
  std::filesystem::path exeDir;
  std::string boomforgeHome;  // $BOOMFORGE_HOME
  std::string xdgDataHome;    // $XDG_DATA_HOME
  std::string xdgCacheHome;   // $XDG_CACHE_HOME
  std::string home;           // $HOME
};
std::filesystem::path ResolveProgramDirectory(const ProgramDirectoryInputs& inputs);

// The inputs of this process: its environment and its executable's directory.
ProgramDirectoryInputs CurrentProgramDirectoryInputs(const char* argv0);

// $XDG_DATA_HOME/boomforge, or ~/.local/share/boomforge.
std::filesystem::path UserProgramDirectory(const ProgramDirectoryInputs& inputs);

// Creates the user's program directory when it is missing and gives it the
// factory kits' sounds and WAVs it has not been given yet (SeedFactoryKits).
// False when the directory could not be made.
bool PrepareUserProgramDirectory(const std::filesystem::path& dir,
                                 const std::filesystem::path& factoryKits);

// The manual: in the program directory, else in the installed data directory.
std::filesystem::path ManualPath(const std::filesystem::path& programDir,
                                 const std::filesystem::path& exeDir);

// The directory of the running executable itself, ignoring $BOOMFORGE_HOME.
std::filesystem::path ExecutableDirectory(const char* argv0);

// An existing directory that we may create files in. The owner's write bit is
// tested explicitly, so a read-only directory counts as such even for root.
bool DirectoryWritable(const std::filesystem::path& dir);

}  // namespace boomforge
