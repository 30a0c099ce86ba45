// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

namespace boomforge::testing {

// Keeps the file size limit of this process (and of the children it starts)
// low for as long as it lives, with SIGXFSZ ignored, so that a write past the
// limit fails with EFBIG as it would on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

// AtomicFile's fsync hooks (SyncsNeverWaitForDisk, AlwaysSyncBesideHelpers)
// as set for as long as it lives, and both off again however the test ends.
class FsyncHooks {
 public:
  FsyncHooks(bool neverWait, bool besideHelpers) { Set(neverWait, besideHelpers); }
  ~FsyncHooks() { Set(false, false); }
  FsyncHooks(const FsyncHooks&) = delete;
  FsyncHooks& operator=(const FsyncHooks&) = delete;

  void Set(bool neverWait, bool besideHelpers) {
    SyncsNeverWaitForDisk(neverWait);
    AlwaysSyncBesideHelpers(besideHelpers);
  }
};

// The temporary files of AtomicFile in dir.
inline std::vector<std::string> TemporaryFilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = item.path().filename().string();
    if (IsAtomicTemporaryName(name)) names.push_back(name);
  }
  return names;
}

// Whether process pid has a file open in dir that has no name there (a new
// AtomicFile not yet linked in): the kernel shows it as "DIR/#INODE (deleted)".
inline bool HoldsUnnamedFileIn(pid_t pid, const std::filesystem::path& dir) {
  std::error_code ec;
  const std::string prefix = std::filesystem::weakly_canonical(dir, ec).string() + "/#";
  const std::string suffix = " (deleted)";
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.size() > prefix.size() + suffix.size() && target.starts_with(prefix) &&
        target.ends_with(suffix)) {
      return true;
    }
  }
  return false;
}

}  // namespace boomforge::testing
