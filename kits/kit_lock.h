// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace boomforge {

// The lock file in a kit; its name is neither a sound nor a WAV.
inline constexpr const char* kKitLockName = ".boomforge.lock";

// An advisory lock (flock) on a lock file in a kit, held by a run that
// writes its WAVs, so that two runs on one kit take turns. It is released
// with the object or when the program ends, however it ends; the lock file
// lives only as long as the lock.
class KitLock {
 public:
  enum class Result {
    // Held; or the kit cannot hold a lock file (read-only, or the name is
    // taken by a link or a folder) and the run goes on without it.
    Locked,
    Busy,        // another run holds it
    CannotRead,  // the kit is missing or not a directory
  };

  KitLock() = default;
  ~KitLock();
  KitLock(const KitLock&) = delete;
  KitLock& operator=(const KitLock&) = delete;

  // Takes the lock; with wait, waits for another run to release it.
  Result Lock(const std::filesystem::path& kitDir, bool wait);
  void Unlock();

 private:
  int fd_ = -1;
  std::string lockPath_;
};

}  // namespace boomforge
