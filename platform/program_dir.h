#pragma once

#include <filesystem>

namespace boomforge {

// The directory that holds the running executable, or $BOOMFORGE_HOME when it
// is set and not empty (taken as given; nothing is created). argv0 is the
// last resort when the executable's path cannot be read.
std::filesystem::path ProgramDirectory(const char* argv0);

// The directory of the running executable itself, ignoring $BOOMFORGE_HOME.
std::filesystem::path ExecutableDirectory(const char* argv0);

// An existing directory that we may create files in. The owner's write bit is
// tested explicitly, so a read-only directory counts as such even for root.
bool DirectoryWritable(const std::filesystem::path& dir);

}  // namespace boomforge
