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

constexpr size_t kHeaderBytes = 44;

}  // namespace

CandidateRenderer::CandidateRenderer() {
  // The renderer writes a file by path (whole, through a temporary file and a rename): a private
  // folder in memory (/dev/shm) keeps thousands of renders off the disk; the system's temporary
  // folder only when there is none.
  for (const std::filesystem::path& base : {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path()}) {
    std::string pattern = (base / "boomforge-fit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      directory_ = pattern;
      path_ = directory_ + "/candidate.wav";
      return;
    }
  }
}

CandidateRenderer::~CandidateRenderer() {
  if (!directory_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }
}

bool CandidateRenderer::Render(const SoundParameters& p, const EnvelopeTable& envelopes,
                               std::vector<float>& samples) {
  samples.clear();
  if (path_.empty()) return false;
  SoundParameters copy = p;
  EngineState state;
  const RenderResult result = RenderSound(copy, envelopes, state, path_);
  if (!result.ok) return false;

  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= kHeaderBytes;
  if (ok) {
    bytes_.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes_.size()) {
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
    const auto value = static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
    samples[i] = static_cast<float>(value) / 32768.0f;
  }
  return true;
}

}  // namespace boomforge
