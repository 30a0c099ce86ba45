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

// Where an installed copy keeps its factory data: <prefix>/share/boomforge
// beside <prefix>/bin. Empty when the executable is not installed that way.
std::filesystem::path InstalledDataDirectory(const std::filesystem::path& exeDir);

// What ProgramDirectory decides from, so that tests can give their own.
struct ProgramDirectoryInputs {
  std::filesystem::path exeDir;
  std::string boomforgeHome;  // $BOOMFORGE_HOME
  std::string xdgDataHome;    // $XDG_DATA_HOME
  std::string home;           // $HOME
};
std::filesystem::path ResolveProgramDirectory(const ProgramDirectoryInputs& inputs);

// $XDG_DATA_HOME/boomforge, or ~/.local/share/boomforge.
std::filesystem::path UserProgramDirectory(const ProgramDirectoryInputs& inputs);

// Creates the user's program directory on first start and gives it the
// factory kits: every kit folder of factoryKits is copied, never replacing a
// file that is already there. False when the directory could not be made.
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
