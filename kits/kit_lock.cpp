// SPDX-License-Identifier: MIT
#include "kits/kit_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace boomforge {

KitLock::~KitLock() { Unlock(); }

void KitLock::Unlock() {
  if (fd_ < 0) return;
  // Removed before it is released: a run waiting for this file finds it gone
  // and locks a new one, so the kit keeps no lock file between runs.
  ::unlink(lockPath_.c_str());
  ::close(fd_);
  fd_ = -1;
}

KitLock::Result KitLock::Lock(const std::filesystem::path& kitDir, bool wait) {
  Unlock();
  struct stat dirStat {};
  if (::stat(kitDir.c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode)) return Result::CannotRead;

  const std::string lockPath = (kitDir / kKitLockName).string();
  for (;;) {
    // Never through a link: the lock file must be created inside the kit.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(lockPath.c_str(), O_RDONLY | kFlags);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return Result::CannotRead;
      // A kit that cannot take the lock file cannot take a WAV either.
      return Result::Locked;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Result::Locked;
    }
    int locked = -1;
    do {
      locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(fd);
      return busy ? Result::Busy : Result::Locked;
    }
    // The run before may have removed the file while this one waited for it.
    struct stat now {};
    if (::lstat(lockPath.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      fd_ = fd;
      lockPath_ = lockPath;
      return Result::Locked;
    }
    ::close(fd);
  }
}

}  // namespace boomforge
