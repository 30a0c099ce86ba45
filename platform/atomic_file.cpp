// SPDX-License-Identifier: MIT
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace boomforge {
namespace {

constexpr std::string_view kTempPrefix = ".boomforge-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Temporary paths that a signal handler must remove. A signal handler may
// only read plain memory, so the paths live in fixed slots (one per file being
// written, or folder in use, at the same time) rather than in a container.
// A fit on many cores holds about four per thread.
constexpr size_t kCleanupSlots = 128;
constexpr size_t kCleanupPathMax = 4096;
enum SlotState : int { kSlotFree, kSlotBusy, kSlotArmed };
struct CleanupSlot {
  std::atomic<int> state{kSlotFree};
  bool folder = false;  // removed after every file, so that it is empty by then
  char path[kCleanupPathMax];
};
std::array<CleanupSlot, kCleanupSlots> cleanupSlots;

int ArmCleanup(const std::string& path, bool folder = false) {
  if (path.size() >= kCleanupPathMax) return -1;
  for (size_t i = 0; i < kCleanupSlots; ++i) {
    int expected = kSlotFree;
    if (cleanupSlots[i].state.compare_exchange_strong(expected, kSlotBusy)) {
      std::memcpy(cleanupSlots[i].path, path.c_str(), path.size() + 1);
      cleanupSlots[i].folder = folder;
      cleanupSlots[i].state.store(kSlotArmed);
      return static_cast<int>(i);
    }
  }
  return -1;  // all taken: a later run's stale-file cleanup removes it
}

void DisarmCleanup(int& slot) {
  if (slot < 0) return;
  cleanupSlots[static_cast<size_t>(slot)].state.store(kSlotFree);
  slot = -1;
}

// Threads between creating a temporary file and arming its cleanup. Each
// blocks the signals meanwhile, but a signal may reach another thread: its
// handler waits for them before it removes the armed files.
std::atomic<int> threadsCreating{0};
std::atomic<bool> dying{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void RemoveArmedFilesAndDie(int signal) {
  dying.store(true);
  while (threadsCreating.load() != 0) {
  }
  // Another thread may still rename a finished file into a folder after its name was removed (no
  // new file is begun once dying is set): the folders are emptied again while one is not yet empty.
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (CleanupSlot& slot : cleanupSlots) {
      if (slot.state.load() == kSlotArmed && !slot.folder) ::unlink(slot.path);
    }
    bool full = false;
    for (CleanupSlot& slot : cleanupSlots) {
      if (slot.state.load() == kSlotArmed && slot.folder && ::rmdir(slot.path) != 0) full = full || errno == ENOTEMPTY;
    }
    if (!full) break;
  }
  // The handler was installed with SA_RESETHAND: the signal now does what it would have.
  ::raise(signal);
}

// A signal between creating a file or folder and arming its cleanup would
// leave it behind: the signals wait while a guard lives.
class CreatingGuard {
 public:
  CreatingGuard() {
    sigset_t cleanupSignals;
    sigemptyset(&cleanupSignals);
    for (const int signal : kCleanupSignals) sigaddset(&cleanupSignals, signal);
    ::pthread_sigmask(SIG_BLOCK, &cleanupSignals, &old_);
    threadsCreating.fetch_add(1);
  }
  ~CreatingGuard() {
    threadsCreating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  CreatingGuard(const CreatingGuard&) = delete;
  CreatingGuard& operator=(const CreatingGuard&) = delete;

 private:
  sigset_t old_;
};

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name for a temporary file beside the target; another may take it first.
std::string TemporaryName(const std::string& directory) {
  // Seeded once per thread: a random device and a new generator cost about 9 us per file.
  thread_local std::mt19937 generator(std::random_device{}());
  return directory + "/" + std::string(kTempPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(generator() % 1000000000u) + std::string(kTempSuffix);
}

// Gives make (which returns -1 with errno on failure) fresh temporary names
// in directory until one is not taken. make's last result; tempPath is the
// name used, or empty when none was.
template <typename Make>
int WithFreshName(const std::string& directory, std::string& tempPath, Make make) {
  for (int attempt = 0; attempt < 100 && !dying.load(); ++attempt) {
    tempPath = TemporaryName(directory);
    const int result = make(tempPath);
    if (result >= 0) return result;
    const int error = errno;
    tempPath.clear();
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = dying.load() ? EINTR : EEXIST;
  return -1;
}

// Creates a new file beside the target with a name nobody else uses.
int CreateTemporaryFile(const std::string& directory, std::string& tempPath) {
  return WithFreshName(directory, tempPath, [](const std::string& name) {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  });
}

std::atomic<bool> unnamedFilesAllowed{true};

// A file without a name needs /proc to be given one where the kernel takes
// AT_EMPTY_PATH for a privilege (linkat of /proc/self/fd/N instead).
bool UnnamedFilesWork() {
  static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
  return procMounted && unnamedFilesAllowed.load(std::memory_order_relaxed);
}

// A new file in directory that has no name yet: nothing is left behind if the
// program dies before it is linked, and linking it takes the directory's lock
// once where a named file takes it to be created and again to be renamed.
// -1 with errno when the file system or the kernel has no such files.
int CreateUnnamedFile(const std::string& directory) {
  return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Whether linkat(fd, "", ..., AT_EMPTY_PATH) gives an unnamed file a name:
// newer kernels allow it for a file this process opened, older ones only
// with a privilege. It skips the lookup of /proc/self/fd/N, the costlier
// half of a link.
enum EmptyPathLinks : int { kEmptyPathUntried, kEmptyPathWorks, kEmptyPathRefused };
std::atomic<int> emptyPathLinks{kEmptyPathUntried};

// Links the unnamed file fd at path; -1 with errno as linkat.
int LinkUnnamedFile(int fd, const std::string& path) {
  if (emptyPathLinks.load(std::memory_order_relaxed) != kEmptyPathRefused) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
      emptyPathLinks.store(kEmptyPathWorks, std::memory_order_relaxed);
      return 0;
    }
    // A kernel that refuses the empty path says ENOENT (or EPERM); any other
    // error is the target's, and /proc would give it too.
    if (errno != ENOENT && errno != EPERM) return -1;
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const int linked = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  if (linked == 0) emptyPathLinks.store(kEmptyPathRefused, std::memory_order_relaxed);
  return linked;
}

thread_local bool directorySyncDeferred = false;
std::atomic<uint64_t> directorySyncs{0};

// Why the target (st from lstat) cannot be replaced, or "" when it can: a
// regular file, a link that leads to one or nowhere, or nothing. A link to a
// pipe or a device (/dev/stdout) is not taken for a file either.
std::string TargetProblem(const std::string& path, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return "not a regular file";
    return "";
  }
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (IsReadOnly(st)) return "the file is read-only";
  return "";
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

AtomicFile::AtomicFile(std::string path, Target target) : path_(std::move(path)) {
  const bool unnamedFiles = UnnamedFilesWork();
  struct stat st {};
  if (target == kAbsent && unnamedFiles) {
    // Looked for just now: a file that came since is found when this one is linked.
  } else if (::lstat(path_.c_str(), &st) == 0) {
    const std::string problem = TargetProblem(path_, st);
    if (!problem.empty()) {
      Fail(problem);
      return;
    }
    replace_ = true;
    if (S_ISREG(st.st_mode)) KeepMode(st.st_mode, st.st_uid, st.st_gid);
  } else if (errno != ENOENT) {
    Fail(std::strerror(errno));
    return;
  }

  const std::string directory = DirectoryOf(path_);
  struct stat dirStat {};
  if (::stat(directory.c_str(), &dirStat) != 0) {
    Fail(std::strerror(errno));
    return;
  }
  if (!S_ISDIR(dirStat.st_mode)) {
    Fail(std::strerror(ENOTDIR));
    return;
  }
  if (IsReadOnly(dirStat)) {
    Fail("the directory is read-only");
    return;
  }
  if (unnamedFiles) {
    fd_ = CreateUnnamedFile(directory);
    if (fd_ >= 0) {
      unnamed_ = true;
      return;
    }
    if (!NoUnnamedFiles(errno)) {
      Fail(std::strerror(errno));
      return;
    }
  }
  int fd = -1;
  int error = EINTR;  // the program is being stopped: no new file
  {
    const CreatingGuard creating;
    if (!dying.load()) {
      fd = CreateTemporaryFile(directory, tempPath_);
      error = errno;
      if (fd >= 0) cleanupSlot_ = ArmCleanup(tempPath_);
    }
  }
  if (fd < 0) {
    Fail(std::strerror(error));
    return;
  }
  fd_ = fd;
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)),
      tempPath_(std::exchange(other.tempPath_, {})),
      fd_(std::exchange(other.fd_, -1)),
      cleanupSlot_(std::exchange(other.cleanupSlot_, -1)),
      written_(other.written_),
      failed_(other.failed_),
      synced_(other.synced_),
      unnamed_(std::exchange(other.unnamed_, false)),
      replace_(other.replace_),
      keepMode_(other.keepMode_),
      mode_(other.mode_),
      uid_(other.uid_),
      gid_(other.gid_),
      error_(std::move(other.error_)) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(const std::string& reason) {
  if (error_.empty()) error_ = "cannot write " + path_ + ": " + reason;
  Abandon();
  return false;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      // The file stays open, so that the caller still sees it as its own;
      // Commit refuses it and Abandon removes it.
      failed_ = true;
      if (error_.empty()) error_ = "cannot write " + path_ + ": " + std::strerror(errno);
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
    written_ += static_cast<uint64_t>(written);
  }
  return true;
}

void AtomicFile::StartWriteback() {
  // Only a start: a failure shows in Commit's fsync.
  if (fd_ >= 0 && !failed_) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void AtomicFile::KeepMode(unsigned mode, unsigned uid, unsigned gid) {
  keepMode_ = true;
  mode_ = mode & 07777;
  uid_ = uid;
  gid_ = gid;
}

// The replaced file's permission bits, and the bytes on disk before any name
// is: a crash never leaves a name on a part of the file.
bool AtomicFile::Sync() {
  if (synced_) return true;
  if (keepMode_) {
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) return Fail(std::strerror(errno));
    if (uid_ != ::geteuid() || gid_ != ::getegid()) {
      // Only root can give a file away; anyone else keeps the file as theirs.
      [[maybe_unused]] const int owner = ::fchown(fd_, uid_, gid_);
    }
  }
  if (::fsync(fd_) != 0) return Fail(std::strerror(errno));
  synced_ = true;
  return true;
}

bool AtomicFile::SyncWhole() { return fd_ >= 0 && !failed_ && Sync(); }

bool AtomicFile::LinkUnnamed() {
  if (!replace_) {
    if (LinkUnnamedFile(fd_, path_) == 0) {
      // The bytes are on disk already: closing can report nothing about them.
      ::close(fd_);
      fd_ = -1;
      unnamed_ = false;
      if (!directorySyncDeferred) SyncDirectory(DirectoryOf(path_));
      return true;
    }
    if (errno != EEXIST) return Fail(std::strerror(errno));
    // A file came to the path meanwhile: it is replaced as any file is,
    // keeping its permission bits.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      KeepMode(st.st_mode, st.st_uid, st.st_gid);
      synced_ = false;
      if (!Sync()) return false;
    }
  }
  // Linked at a temporary name and renamed over the target.
  const std::string directory = DirectoryOf(path_);
  int error = 0;
  {
    const CreatingGuard creating;
    const int linked =
        WithFreshName(directory, tempPath_, [&](const std::string& name) { return LinkUnnamedFile(fd_, name); });
    if (linked == 0) {
      cleanupSlot_ = ArmCleanup(tempPath_);
    } else {
      error = errno;
    }
  }
  if (error != 0) return Fail(std::strerror(error));
  unnamed_ = false;
  return RenameOverTarget();
}

bool AtomicFile::Commit() {
  if (fd_ < 0) return false;
  if (failed_) return Fail("");
  if (!Sync()) return false;
  if (unnamed_) return LinkUnnamed();
  return RenameOverTarget();
}

// The synced file, at tempPath_, takes the target's place.
bool AtomicFile::RenameOverTarget() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(std::strerror(errno));
  // Something may have taken the target's place while the file was written.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    const std::string problem = TargetProblem(path_, st);
    if (!problem.empty()) return Fail(problem);
  }
  // Held across the rename, so that the file replaced is freed after it, not
  // inside it while the directory is locked against every other writer.
  const int replaced = keepMode_ ? ::open(path_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  const bool renamed = ::rename(tempPath_.c_str(), path_.c_str()) == 0;
  const int renameError = errno;
  if (replaced >= 0) ::close(replaced);
  if (!renamed) return Fail(std::strerror(renameError));
  DisarmCleanup(cleanupSlot_);
  tempPath_.clear();
  if (!directorySyncDeferred) SyncDirectory(DirectoryOf(path_));
  return true;
}

void AtomicFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  unnamed_ = false;
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  DisarmCleanup(cleanupSlot_);
}

DeferDirectorySync::DeferDirectorySync() : before_(directorySyncDeferred) {
  directorySyncDeferred = true;
}

DeferDirectorySync::~DeferDirectorySync() { directorySyncDeferred = before_; }

namespace {

// A batch's files that helper threads may fsync: each takes the next one not
// taken. The committing thread takes them too, so none waits for a helper.
struct SyncShare {
  std::vector<AtomicFile>* files = nullptr;
  std::atomic<size_t> next{0};
  void (*sync)(AtomicFile&) = nullptr;  // AtomicFile::SyncWhole
  int helpers = 0;  // helpers at work on it, under SyncHelpers' mutex
};

// Threads that join the fsyncs of batches being committed, started on the
// first batch whose fsyncs wait for a disk. A thread alone waits for one flush
// of the disk after another; with fsyncs waiting side by side the disk takes
// them in fewer flushes. Never freed: the threads wait for work until the
// program ends.
class SyncHelpers {
 public:
  static SyncHelpers& Get() {
    static SyncHelpers* const helpers = new SyncHelpers;
    return *helpers;
  }

  void Offer(SyncShare& share) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Start();
      shares_.push_back(&share);
    }
    work_.notify_all();
  }

  // No helper takes another file of share once this returns.
  void Withdraw(SyncShare& share) {
    std::unique_lock<std::mutex> lock(mutex_);
    shares_.erase(std::remove(shares_.begin(), shares_.end(), &share), shares_.end());
    left_.wait(lock, [&] { return share.helpers == 0; });
  }

 private:
  static constexpr int kHelpers = 3;

  void Start() {  // with mutex_ held
    for (; started_ < kHelpers; ++started_) {
      try {
        std::thread(&SyncHelpers::Help, this).detach();
      } catch (const std::system_error&) {
        break;  // fewer helpers: the committing threads do the rest
      }
    }
  }

  void Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !shares_.empty(); });
      SyncShare& share = *shares_.front();
      ++share.helpers;
      lock.unlock();
      for (size_t i; (i = share.next.fetch_add(1)) < share.files->size();) share.sync((*share.files)[i]);
      lock.lock();
      // Every file is taken: no other helper needs to look at it.
      shares_.erase(std::remove(shares_.begin(), shares_.end(), &share), shares_.end());
      if (--share.helpers == 0) left_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable left_;
  std::vector<SyncShare*> shares_;
  int started_ = 0;
};

// How often this thread has slept: an fsync that did not sleep did not wait
// for a disk (tmpfs, or nothing to write), however long it took on a busy
// machine.
long SleepsOfThisThread() {
  struct rusage usage {};
  ::getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}
std::atomic<bool> alwaysBesideHelpers{false};
std::atomic<bool> neverWaitForDisk{false};

}  // namespace

void AtomicFileBatch::SyncFiles() {
  waitedForDisk_ = false;
  if (files_.empty()) return;
  const long sleeps = SleepsOfThisThread();
  files_.front().SyncWhole();
  const bool slept = !neverWaitForDisk.load(std::memory_order_relaxed) && SleepsOfThisThread() != sleeps;
  waitedForDisk_ = alwaysBesideHelpers.load(std::memory_order_relaxed) || slept;
  if (files_.size() == 1 || !waitedForDisk_) {
    // The batch's other files are fsynced by its own thread.
    for (size_t i = 1; i < files_.size(); ++i) files_[i].SyncWhole();
    return;
  }
  SyncShare share;
  share.files = &files_;
  share.next.store(1);
  share.sync = [](AtomicFile& file) { file.SyncWhole(); };
  SyncHelpers& helpers = SyncHelpers::Get();
  helpers.Offer(share);
  for (size_t i; (i = share.next.fetch_add(1)) < files_.size();) files_[i].SyncWhole();
  helpers.Withdraw(share);
}

AtomicFileBatch::AtomicFileBatch(size_t mostFiles) : mostFiles_(std::clamp<size_t>(mostFiles, 1, kMostFiles)) {}

AtomicFileBatch::~AtomicFileBatch() = default;

void AtomicFileBatch::Add(AtomicFile file) {
  file.StartWriteback();
  bytes_ += file.bytesWritten();
  files_.push_back(std::move(file));
}

std::vector<std::string> AtomicFileBatch::Commit() {
  const bool syncFolders = !directorySyncDeferred;
  std::vector<std::string> errors;
  errors.reserve(files_.size());
  std::vector<std::string> folders;
  SyncFiles();
  {
    const DeferDirectorySync deferred;
    for (AtomicFile& file : files_) {
      if (!file.Commit()) {
        errors.push_back(file.error());
        continue;
      }
      errors.emplace_back();
      std::string folder = DirectoryOf(file.path());
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
  }
  files_.clear();
  bytes_ = 0;
  if (syncFolders) {
    for (const std::string& folder : folders) SyncDirectory(folder);
  }
  return errors;
}

void AllowUnnamedTemporaryFiles(bool allow) { unnamedFilesAllowed.store(allow); }

void AlwaysSyncBesideHelpers(bool always) { alwaysBesideHelpers.store(always); }

void SyncsNeverWaitForDisk(bool never) { neverWaitForDisk.store(never); }

uint64_t DirectorySyncCount() { return directorySyncs.load(); }

void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
  directorySyncs.fetch_add(1, std::memory_order_relaxed);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  return file.Write(bytes.data(), bytes.size()) && file.Commit();
}

bool IsAtomicTemporaryName(std::string_view name) {
  if (name.size() <= kTempPrefix.size() + kTempSuffix.size()) return false;
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  if (name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) return false;
  const std::string_view middle =
      name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
  const size_t dash = middle.find('-');
  return dash != std::string_view::npos && AllDigits(middle.substr(0, dash)) &&
         AllDigits(middle.substr(dash + 1));
}

int RemoveStaleTemporaryFiles(const std::string& directory, std::chrono::seconds maxAge) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* item = ::readdir(dir)) {
    if (IsAtomicTemporaryName(item->d_name)) names.emplace_back(item->d_name);
  }
  ::closedir(dir);
  return RemoveStaleTemporaryFiles(directory, names, maxAge);
}

int RemoveStaleTemporaryFiles(const std::string& directory, const std::vector<std::string>& names,
                              std::chrono::seconds maxAge) {
  int removed = 0;
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  const std::time_t now = std::time(nullptr);
  for (const std::string& name : names) {
    if (!IsAtomicTemporaryName(name)) continue;
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && now - st.st_mtime >= maxAge.count() &&
        ::unlinkat(dir, name.c_str(), 0) == 0) {
      ++removed;
    }
  }
  ::close(dir);
  return removed;
}

void RemoveTemporaryFilesOnSignals() {
  for (const int signal : kCleanupSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveArmedFilesAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace boomforge

namespace boomforge {

ScratchFolder::ScratchFolder(const std::string& base, std::string_view prefix, std::string_view fileName) {
  std::string pattern = base + "/" + std::string(prefix) + "-" + std::to_string(::getpid()) + "-XXXXXX";
  const CreatingGuard creating;
  if (dying.load() || ::mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  filePath_ = path_ + "/" + std::string(fileName);
  folderSlot_ = ArmCleanup(path_, true);
  fileSlot_ = ArmCleanup(filePath_);
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  ::unlink(filePath_.c_str());
  DisarmCleanup(fileSlot_);
  ::rmdir(path_.c_str());
  DisarmCleanup(folderSlot_);
}

int RemoveStaleScratchFolders(const std::string& base, std::string_view prefix, std::chrono::seconds maxAge) {
  DIR* dir = ::opendir(base.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> stale;
  const std::time_t now = std::time(nullptr);
  const std::string start = std::string(prefix) + "-";
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = item->d_name;
    if (name.size() <= start.size() + 7 || name.substr(0, start.size()) != start) continue;
    const std::string_view pid = name.substr(start.size(), name.size() - start.size() - 7);
    if (name[name.size() - 7] != '-' || !AllDigits(pid) || pid.size() > 9) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime < maxAge.count()) continue;
    // Alive, or another user's: not ours to remove.
    if (::kill(static_cast<pid_t>(std::stol(std::string(pid))), 0) == 0 || errno != ESRCH) continue;
    stale.emplace_back(name);
  }
  int removed = 0;
  for (const std::string& name : stale) {
    // Opened without following links, and emptied through that handle, so that nothing outside is reached.
    const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (DIR* inner = ::fdopendir(fd)) {
      std::vector<std::string> files;
      while (const dirent* item = ::readdir(inner)) {
        struct stat st {};
        if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
          files.emplace_back(item->d_name);
        }
      }
      for (const std::string& file : files) ::unlinkat(fd, file.c_str(), 0);
      ::closedir(inner);
    } else {
      ::close(fd);
    }
    if (::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace boomforge
