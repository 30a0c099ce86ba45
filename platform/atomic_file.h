// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boomforge {

// A file written whole or not at all. The bytes go to a new temporary file in
// the target's directory; Commit flushes it to disk and renames it over the
// target. Until then, and after any failure, the target stays exactly as it
// was; a failed Commit, Abandon and the destructor remove the temporary file.
// The temporary file has no name at all while it is written (where the file
// system allows): Commit links it at the path, or at a temporary name that
// it renames over the target, so a program killed before that leaves nothing
// behind.
// A symbolic link at the path is replaced by the new file, never written
// through. Only a regular file, or a link to one or to nothing, is replaced:
// a directory, pipe or device at the path (or at the end of its link) is
// refused. The new file keeps the old one's permission
// bits and owner. A file or directory without its owner's write bit is
// read-only here even for a user whom the system would let write.
class AtomicFile {
 public:
  // kAbsent: the caller found no file at the path just now (in a listing of
  // its directory), so it is not looked for again; one that came since is
  // still replaced as above.
  enum Target { kMayExist, kAbsent };
  explicit AtomicFile(std::string path, Target target = kMayExist);
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  AtomicFile& operator=(AtomicFile&&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  uint64_t bytesWritten() const { return written_; }
  // "cannot write PATH: reason" after a failure, else "".
  const std::string& error() const { return error_; }

  // After a failed write the file stays open, but every later Write and
  // Commit fails.
  bool Write(const void* data, size_t size);
  // The bytes are all written: the disk may start taking them.
  void StartWriteback();
  // Puts the file in place; false (target unchanged) when that failed.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();

 private:
  friend class AtomicFileBatch;  // syncs its files before it commits them
  bool Fail(const std::string& reason);
  void KeepMode(unsigned mode, unsigned uid, unsigned gid);
  bool Sync();
  bool SyncWhole();  // Sync, for a file open and written whole
  bool LinkUnnamed();
  bool RenameOverTarget();

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  int cleanupSlot_ = -1;
  uint64_t written_ = 0;
  bool failed_ = false;
  bool synced_ = false;
  bool unnamed_ = false;  // no name until Commit links it
  bool replace_ = false;   // something was at the path: renamed over
  bool keepMode_ = false;
  unsigned mode_ = 0;
  unsigned uid_ = 0;
  unsigned gid_ = 0;
  std::string error_;
};

// While one lives, the AtomicFiles that this thread commits leave their
// directory's fsync to the owner, who calls SyncDirectory before it reports
// any of those files written: one fsync for many files.
class DeferDirectorySync {
 public:
  DeferDirectorySync();
  ~DeferDirectorySync();
  DeferDirectorySync(const DeferDirectorySync&) = delete;
  DeferDirectorySync& operator=(const DeferDirectorySync&) = delete;

 private:
  bool before_;
};

// AtomicFiles written whole that are put in place together: each one's
// writeback starts when it is added, and each folder is fsynced once, not
// once per file. Where an fsync waits for a disk, a few helper threads fsync
// files of the batch beside the committing thread: a disk flushes the data of
// fsyncs that wait together once. Until Commit no file is in place, and a
// program killed meanwhile leaves nothing of them behind.
class AtomicFileBatch {
 public:
  // Enough to share a journal commit; few enough to hold open (and for a
  // caller to wait for).
  static constexpr size_t kMostFiles = 16;
  static constexpr uint64_t kMostBytes = 8 << 20;

  // Full at mostFiles (at least one, at most kMostFiles) or kMostBytes.
  explicit AtomicFileBatch(size_t mostFiles = kMostFiles);
  ~AtomicFileBatch();  // abandons the files not committed
  AtomicFileBatch(const AtomicFileBatch&) = delete;
  AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;

  // Takes a file whose writes are done.
  void Add(AtomicFile file);
  size_t size() const { return files_.size(); }
  bool empty() const { return files_.empty(); }
  bool Full() const { return files_.size() >= mostFiles_ || bytes_ >= kMostBytes; }
  // Fsyncs every file, then puts each in place in the order added, then
  // fsyncs their folders (unless this thread defers that:
  // DeferDirectorySync). Gives each file's error ("" when it is in place), in
  // that order, and leaves the batch empty.
  std::vector<std::string> Commit();
  // Whether the last Commit's fsyncs waited for a disk (its first one slept),
  // or were taken as if they had (AlwaysSyncBesideHelpers).
  bool WaitedForDisk() const { return waitedForDisk_; }

 private:
  void SyncFiles();

  size_t mostFiles_;
  bool waitedForDisk_ = false;
  std::vector<AtomicFile> files_;
  uint64_t bytes_ = 0;
};

// How often this process has fsynced a folder through SyncDirectory (for tests).
uint64_t DirectorySyncCount();

// With false, AtomicFiles write to named temporary files only, as on a file
// system that has no unnamed ones (for tests).
void AllowUnnamedTemporaryFiles(bool allow);

// With true, helper threads join the fsyncs of every batch of several files,
// as where an fsync waits for a disk (for tests).
void AlwaysSyncBesideHelpers(bool always);
// With true, no fsync counts as waiting for a disk, as on tmpfs (for tests).
void SyncsNeverWaitForDisk(bool never);

// Flushes the directory's entries (the names of renamed files) to disk.
void SyncDirectory(const std::string& directory);

// Writes bytes to path through an AtomicFile.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Whether fileName has the form of an AtomicFile's temporary file
// (".boomforge-PID-N.tmp").
bool IsAtomicTemporaryName(std::string_view fileName);

// Removes the temporary files that killed runs left in directory: regular
// files of that name not modified for maxAge (a live writer keeps touching
// its file). Gives how many were removed.
int RemoveStaleTemporaryFiles(const std::string& directory,
                              std::chrono::seconds maxAge = std::chrono::seconds(60));
// The same, for a directory just listed: only those of names are looked at.
int RemoveStaleTemporaryFiles(const std::string& directory, const std::vector<std::string>& names,
                              std::chrono::seconds maxAge = std::chrono::seconds(60));

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary files
// of the AtomicFiles still open, and the ScratchFolders still there, before
// they end the program as they would have. A signal that is ignored stays
// ignored.
void RemoveTemporaryFilesOnSignals();

// A private folder (mode 0700) base/PREFIX-PID-XXXXXX holding at most the
// file fileName and AtomicFiles' temporary files. The destructor and the
// signals above remove it.
class ScratchFolder {
 public:
  ScratchFolder(const std::string& base, std::string_view prefix, std::string_view fileName);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  const std::string& filePath() const { return filePath_; }

 private:
  std::string path_;
  std::string filePath_;
  int folderSlot_ = -1;
  int fileSlot_ = -1;
};

// Removes the ScratchFolders with this prefix in base that killed processes
// left: folders of this user whose process is gone and that have not changed
// for maxAge, with the regular files in them. Gives how many were removed.
int RemoveStaleScratchFolders(const std::string& base, std::string_view prefix,
                              std::chrono::seconds maxAge = std::chrono::seconds(60));

}  // namespace boomforge
