// SPDX-License-Identifier: MIT
// The atomic replace over fuzzed targets, writes, size limits and endings:
// the target ends up holding exactly the bytes or exactly what it held, no
// temporary file stays, and nothing is written through a link.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using boomforge::AtomicFile;
using boomforge::fuzzing::Check;

// kTargets stays last because the first input byte is reduced modulo it; kNothing has no case in
// the switch and leaves the name free.
enum Target { kNothing, kFile, kReadOnlyFile, kLinkOut, kLinkDangling, kFolder, kFifo, kTargets };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The three bytes are target kind, flags and size limit. The payload starts at index 3 and may
  // be empty.
  if (size < 3) return 0;
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it turns
  // into a failed write that AtomicFile has to handle.
  static const bool ignoreSizeSignal = (::signal(SIGXFSZ, SIG_IGN), true);
  (void)ignoreSizeSignal;
  const boomforge::fuzzing::ScratchDir scratch;
  const fs::path dir = scratch.path() / "dir";
  const fs::path outside = scratch.path() / "outside";
  fs::create_directory(dir);
  fs::create_directory(outside);
  std::ofstream(outside / "victim", std::ios::binary) << "outside";
  const fs::path target = dir / "out.wav";

  const auto kind = static_cast<Target>(data[0] % kTargets);
  std::error_code ec;
  switch (kind) {
    case kFile:
    case kReadOnlyFile:
      std::ofstream(target, std::ios::binary) << "old contents";
      if (kind == kReadOnlyFile) fs::permissions(target, fs::perms::owner_read, ec);
      break;
    case kLinkOut:
      fs::create_symlink(outside / "victim", target, ec);
      break;
    case kLinkDangling:
      fs::create_symlink(outside / "created", target, ec);
      break;
    case kFolder:
      fs::create_directory(target, ec);
      break;
    case kFifo:
      ::mkfifo(target.c_str(), 0600);
      break;
    default:
      break;
  }
  const auto outsideBefore = boomforge::fuzzing::Snapshot(outside);
  const auto dirBefore = boomforge::fuzzing::Snapshot(dir);

  const bool commit = data[1] & 1;
  const bool limited = data[1] & 2;
  // Told that nothing is there, whatever is: the same outcome.
  const AtomicFile::Target hint = (data[1] & 4) ? AtomicFile::kAbsent : AtomicFile::kMayExist;
  // Between 16 and 4096 bytes: a byte of 2 gives 48.
  const rlim_t limit = 16 + data[2] * 16;
  std::string written;
  bool committed = false;
  {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    if (limited) {
      // Only the soft limit drops. The hard one stays, so the old value can be put back after the
      // commit.
      rlimit low = old;
      low.rlim_cur = limit;
      ::setrlimit(RLIMIT_FSIZE, &low);
    }
    AtomicFile file(target.string(), hint);
    bool ok = file.IsOpen();
    for (size_t at = 3; at < size;) {
      // A piece's first byte gives its length, 1 to 64, and is written too: 70 makes a piece of 7
      // bytes, cut at the input's end.
      const size_t piece = std::min<size_t>(1 + data[at] % 64, size - at);
      // Write stands before ok so that it is still called after a failure, while ok stays false.
      ok = file.Write(data + at, piece) && ok;
      written.append(reinterpret_cast<const char*>(data + at), piece);
      at += piece;
    }
    if (commit) committed = file.Commit();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // A commit may not succeed after a failed open or write, and under the limit success means
    // that everything fitted.
    Check(!committed || ok);
    Check(!(ok && committed) || !limited || written.size() <= limit);
  }

  if (committed) {
    // symlink_status doesn't follow links, so a link at the target must itself have been replaced
    // by a regular file.
    Check(fs::is_regular_file(fs::symlink_status(target, ec)));
    Check(boomforge::fuzzing::ReadWhole(target) == written);
  } else {
    Check(boomforge::fuzzing::Snapshot(dir) == dirBefore);
  }
  Check(boomforge::fuzzing::Snapshot(outside) == outsideBefore);
  // After a commit dir isn't compared with its snapshot, so leftovers are looked for by name.
  for (const auto& item : fs::directory_iterator(dir, ec)) {
    Check(!boomforge::IsAtomicTemporaryName(item.path().filename().string()));
  }
  return 0;
}
