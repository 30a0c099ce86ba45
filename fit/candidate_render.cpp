// SPDX-License-Identifier: MIT
#include "fit/candidate_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "synth/render.h"

namespace boomforge {
namespace {

// Turns one set of sound parameters into float samples by way of a WAV file in a scratch folder.
// The constructor takes the first base folder where a scratch folder can be made; Render has
// RenderSound write the file there, reads it back whole, skips the header and scales the 16-bit
// samples. Without a folder each Render returns false.
constexpr size_t kHeaderBytes = 44;

// The renderer writes a file by path (whole, through a temporary file and a rename): a private
// folder in memory (/dev/shm) keeps thousands of renders off the disk; the system's temporary
// folder only when there is none.
std::vector<std::string> CandidateFolderBases() {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  std::vector<std::string> bases{"/dev/shm"};
  if (!ec) bases.push_back(temp.string());
  return bases;
}

}  // namespace

void RemoveStaleCandidateFolders() {
  for (const std::string& base : CandidateFolderBases()) RemoveStaleScratchFolders(base, kCandidateFolderPrefix);
}

CandidateRenderer::CandidateRenderer() {
  for (const std::string& base : CandidateFolderBases()) {
    folder_ = std::make_unique<ScratchFolder>(base, kCandidateFolderPrefix, "candidate.wav");
    // An empty path marks a base that gave no folder, so the next one is tried.
    if (!folder_->path().empty()) return;
  }
}

CandidateRenderer::~CandidateRenderer() = default;

bool CandidateRenderer::Render(const SoundParameters& p, const EnvelopeTable& envelopes,
                               std::vector<float>& samples) {
  // Cleared first, so that a failed render leaves no samples of an earlier candidate.
  samples.clear();
  if (folder_ == nullptr || folder_->path().empty()) return false;
  const std::string& path = folder_->filePath();
  SoundParameters copy = p;
  EngineState state;
  const RenderResult result = RenderSound(copy, envelopes, state, path);
  if (!result.ok) return false;

  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  // A file shorter than its header would make the subtraction for count wrap around.
  bool ok = ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= kHeaderBytes;
  if (ok) {
    bytes_.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes_.size()) {
      // pread may return fewer bytes than asked, so it is repeated from where it stopped.
      const ssize_t got = ::pread(fd, bytes_.data() + done, bytes_.size() - done, static_cast<off_t>(done));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    ok = done == bytes_.size();
  }
  ::close(fd);
  if (!ok) return false;
  const size_t count = (bytes_.size() - kHeaderBytes) / 2;
  samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* at = &bytes_[kHeaderBytes + 2 * i];
    // Little-endian: bytes 00 80 give 0x8000, which is -32768 and becomes -1.0; ff 7f gives 32767,
    // just under 1.
    const auto value = static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
    samples[i] = static_cast<float>(value) / 32768.0f;
  }
  return true;
}

}  // namespace boomforge
