// SPDX-License-Identifier: MIT
#include "platform/wav_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace boomforge {
namespace {

// Opens an uncompressed WAV file, walks its chunks up to the sample data, then hands the samples
// out in whole frames. Open checks the headers, records channels, rate and sample size, and leaves
// the descriptor at the first sample byte, where Read carries on. Both share the descriptor and
// the count of data bytes left, so Read gives 0 until an Open has succeeded. A failed Open ends in
// Fail, which closes the file and keeps the reason.
constexpr uint16_t kPcm = 1;
constexpr uint16_t kIeeeFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;
constexpr int kMaxRate = 768000;

// The top byte is widened to unsigned before its shift, as 128 or more would otherwise reach the
// sign bit of an int.
uint32_t Le32(const uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }

// Reads up to size bytes, fewer only at the end of the file or on an error.
size_t ReadUpTo(int fd, void* out, size_t size) {
  auto* at = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, at + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool ReadExactly(int fd, void* out, size_t size) { return ReadUpTo(fd, out, size) == size; }

// Seeking past the end of a regular file succeeds, so true does not prove that the bytes exist;
// the next header read finds that out.
bool Skip(int fd, uint64_t bytes) {
  return ::lseek(fd, static_cast<off_t>(bytes), SEEK_CUR) != static_cast<off_t>(-1);
}

}  // namespace

WavStream::~WavStream() {
  if (fd_ >= 0) ::close(fd_);
}

WavStream::Opened WavStream::Fail(const std::string& reason, Opened result) {
  error_ = reason;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return result;
}

size_t WavStream::frameBytes() const {
  const size_t sample = fileSampleBytes_ == 3 ? 4 : static_cast<size_t>(fileSampleBytes_);
  return sample * static_cast<size_t>(channels_);
}

WavStream::Opened WavStream::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  // O_NONBLOCK keeps the open itself from waiting for a writer when the path is a pipe, before
  // fstat can reject it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return Fail(path + ": " + std::strerror(errno));
  struct stat st {};
  // A pipe or a device could block or never end.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    return Fail(path + ": not a regular file");
  }
  fileBytes_ = static_cast<uint64_t>(st.st_size);

  std::array<uint8_t, 12> riff{};
  if (!ReadExactly(fd_, riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
      std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
    return Fail(path + ": not a WAV file");
  }
  uint64_t position = riff.size();
  bool haveFormat = false;
  uint16_t tag = 0;
  int bits = 0;
  for (;;) {
    std::array<uint8_t, 8> chunk{};
    if (!ReadExactly(fd_, chunk.data(), chunk.size())) {
      return Fail(path + ": no sample data");
    }
    position += chunk.size();
    const uint32_t size = Le32(chunk.data() + 4);
    if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
      std::array<uint8_t, 40> fmt{};
      const size_t take = std::min<size_t>(size, fmt.size());
      if (size < 16 || !ReadExactly(fd_, fmt.data(), take)) {
        return Fail(path + ": damaged format chunk");
      }
      tag = Le16(fmt.data());
      channels_ = Le16(fmt.data() + 2);
      // Capped at 768001, one above the limit, so that a huge unsigned rate cannot turn negative
      // as an int and still fails the range check below.
      rate_ = static_cast<int>(std::min<uint32_t>(Le32(fmt.data() + 4), kMaxRate + 1));
      bits = Le16(fmt.data() + 14);
      if (tag == kExtensible && take >= 26) tag = Le16(fmt.data() + 24);  // the sub-format's code
      haveFormat = true;
      // Chunks are padded to an even length: a size of 41 leaves 1 unread byte plus 1 pad byte to
      // skip.
      const uint64_t rest = size - take + (size & 1);
      if (!Skip(fd_, rest)) return Fail(path + ": damaged format chunk");
      position += size + (size & 1);
      continue;
    }
    // The walk ends here, so the format chunk has to come before the data. With position 44 in a
    // file of 1044 bytes, a size of 0xFFFFFFFF gives 1000 bytes.
    if (std::memcmp(chunk.data(), "data", 4) == 0) {
      // A file cut short (or a size field left at its maximum) plays what is there.
      dataLeft_ = std::min<uint64_t>(size, fileBytes_ > position ? fileBytes_ - position : 0);
      break;
    }
    if (!Skip(fd_, static_cast<uint64_t>(size) + (size & 1))) {
      return Fail(path + ": damaged chunk");
    }
    position += static_cast<uint64_t>(size) + (size & 1);
  }
  if (!haveFormat) return Fail(path + ": no format chunk");
  if (channels_ < 1 || channels_ > kMaxChannels || rate_ < 1 || rate_ > kMaxRate) {
    return Fail(path + ": unsupported channel count or rate");
  }
  if (tag == kPcm && bits == 8) {
    format_ = Format::Unsigned8;
  } else if (tag == kPcm && bits == 16) {
    format_ = Format::Signed16;
  } else if (tag == kPcm && (bits == 24 || bits == 32)) {
    format_ = Format::Signed32;
  } else if (tag == kIeeeFloat && bits == 32) {
    format_ = Format::Float32;
  } else {
    return Fail(path + ": a WAV coding that is not streamed", Opened::OtherCoding);
  }
  fileSampleBytes_ = bits / 8;
  return Opened::Ok;
}

size_t WavStream::Read(uint8_t* out, size_t bytes) {
  // This also guards the divisions below: only a successful Open leaves the file open, and it has
  // set nonzero frame sizes.
  if (fd_ < 0) return 0;
  const size_t fileFrame = static_cast<size_t>(fileSampleBytes_ * channels_);
  const size_t frame = frameBytes();
  // Room in out is counted in output frames, the data left in file frames. For 24-bit stereo, 4096
  // bytes hold 512 frames of 8 bytes, read as 3072 bytes from the file.
  size_t frames = std::min<uint64_t>(bytes / frame, dataLeft_ / fileFrame);
  if (frames == 0) return 0;
  if (fileSampleBytes_ != 3) {
    const size_t want = frames * frame;
    const size_t got = ReadUpTo(fd_, out, want);
    dataLeft_ = got < want ? 0 : dataLeft_ - got;  // the file may end early
    return got / frame * frame;
  }
  // 24-bit samples become the upper three bytes of 32-bit ones, in place from the back.
  const size_t want = frames * fileFrame;
  const size_t got = ReadUpTo(fd_, out, want);
  dataLeft_ = got < want ? 0 : dataLeft_ - got;
  frames = got / fileFrame;
  const size_t samples = frames * static_cast<size_t>(channels_);
  // Sample i moves from 3 * i up to 4 * i, so going backwards overwrites only samples already
  // moved. The three bytes are loaded first because source and target overlap for small i.
  for (size_t i = samples; i-- > 0;) {
    const uint8_t b0 = out[3 * i];
    const uint8_t b1 = out[3 * i + 1];
    const uint8_t b2 = out[3 * i + 2];
    out[4 * i] = 0;
    out[4 * i + 1] = b0;
    out[4 * i + 2] = b1;
    out[4 * i + 3] = b2;
  }
  return frames * frame;
}

}  // namespace boomforge
