// SPDX-License-Identifier: MIT
#include "kits/tar_gz.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace boomforge {
namespace {

// Packs files and folders into a tar image in memory, then compresses that image in one call. For
// each entry, Header builds a 512-byte block, using PrefixLength to split a long path, and
// TarGzBytes appends it with the contents padded to a full block. A path that cannot be stored
// ends the work before compression starts, so no partial archive is returned. On failure the
// reason is left in error.
constexpr size_t kBlock = 512;
constexpr size_t kNameField = 100;
constexpr size_t kPrefixField = 155;
// gzip framing around the deflate stream (zlib's window bits + 16).
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

// An octal number of width - 1 digits and a terminating NUL.
void Octal(char* field, size_t width, uint64_t value) {
  field[width - 1] = '\0';
  // Fills digits from the right, which gives leading zeros: 0644 in a field of width 8 becomes
  // "0000644". Digits beyond the width are dropped.
  for (size_t i = width - 1; i-- > 0;) {
    field[i] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
}

// Where a long path is cut into the prefix and name fields; npos when it cannot be.
size_t PrefixLength(std::string_view path) {
  if (path.size() <= kNameField) return 0;
  for (size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    // The slash at the cut is stored in neither field. For a 120-character path with slashes at 4
    // and 30, the first leaves 115 characters, too many for the name, so 30 is returned. The last
    // test keeps a folder's closing slash from leaving an empty name.
    if (slash <= kPrefixField && path.size() - slash - 1 <= kNameField && slash + 1 < path.size()) {
      return slash;
    }
  }
  return std::string_view::npos;
}

std::optional<std::array<char, kBlock>> Header(const TarEntry& entry, int64_t mtime,
                                               std::string& error) {
  const bool folder = !entry.path.empty() && entry.path.back() == '/';
  const size_t prefix = PrefixLength(entry.path);
  if (entry.path.empty() || prefix == std::string_view::npos) {
    error = "a file name is too long for the archive: " + entry.path;
    return std::nullopt;
  }
  std::array<char, kBlock> h{};
  const std::string_view path(entry.path);
  const std::string_view name = prefix == 0 ? path : path.substr(prefix + 1);
  // A name of exactly 100 bytes fills its field without a terminating NUL, which the format
  // permits; shorter ones end in the zeros already there.
  std::memcpy(h.data(), name.data(), name.size());
  Octal(&h[100], 8, folder ? 0755 : 0644);
  Octal(&h[108], 8, 0);
  Octal(&h[116], 8, 0);
  Octal(&h[124], 12, folder ? 0 : entry.bytes.size());
  // Times before 1970 are stored as 0, since the field holds an unsigned number.
  Octal(&h[136], 12, static_cast<uint64_t>(std::max<int64_t>(mtime, 0)));
  h[156] = folder ? '5' : '0';
  std::memcpy(&h[257], "ustar", 6);
  std::memcpy(&h[263], "00", 2);
  std::memcpy(&h[345], path.data(), prefix);
  // The checksum is taken with its own field read as blanks.
  std::memset(&h[148], ' ', 8);
  unsigned sum = 0;
  for (const char c : h) sum += static_cast<unsigned char>(c);
  Octal(&h[148], 7, sum);
  h[155] = ' ';
  return h;
}

}  // namespace

std::optional<std::string> TarGzBytes(const std::vector<TarEntry>& entries, int64_t mtime,
                                      std::string& error) {
  std::string tar;
  for (const TarEntry& entry : entries) {
    const auto header = Header(entry, mtime, error);
    if (!header) return std::nullopt;
    tar.append(header->data(), header->size());
    // Header has refused empty paths by now, so back() is valid. A folder has size 0 in its
    // header, and its bytes are not written.
    if (entry.path.back() == '/') continue;
    tar += entry.bytes;
    // Contents of 700 bytes get 324 zeros. The outer remainder turns a full 512 into 0, so
    // contents that already fill their blocks get none.
    tar.append((kBlock - entry.bytes.size() % kBlock) % kBlock, '\0');
  }
  // Two zero blocks mark the end of a tar archive.
  tar.append(2 * kBlock, '\0');

  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    error = "the compressor could not start";
    return std::nullopt;
  }
  // deflateBound needs the initialised stream. Its upper bound gives the single Z_FINISH call room
  // to complete, and the unused tail is cut off afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(tar.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(tar.data());
  z.avail_in = static_cast<uInt>(tar.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  const size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) {
    error = "the compressor failed";
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

}  // namespace boomforge
