#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

namespace boomforge {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Unicode code points of the bytes 0x80 to 0x9F. The five bytes that the code
// page leaves undefined map to the C1 code points of the same number, so that
// every byte survives a round trip through UTF-8.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// A line of the file: [begin, contentEnd) is its text, [contentEnd, end) its line end.
struct Line {
  size_t begin = 0;
  size_t contentEnd = 0;
  size_t end = 0;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, blanks removed
  std::string_view value;  // key lines: the text after the first "=", blanks removed
};

Line NextLine(std::string_view bytes, size_t begin) {
  const size_t lf = bytes.find('\n', begin);
  Line line;
  line.begin = begin;
  if (lf == std::string_view::npos) {
    line.contentEnd = line.end = bytes.size();
  } else {
    line.end = lf + 1;
    line.contentEnd = (lf > begin && bytes[lf - 1] == '\r') ? lf - 1 : lf;
  }
  return line;
}

ParsedLine ParseLine(std::string_view content) {
  ParsedLine parsed;
  const std::string_view text = Trim(content);
  if (!text.empty() && text.front() == '[') {
    const std::string_view inner = text.substr(1);
    parsed.kind = LineKind::Section;
    parsed.name = Trim(inner.substr(0, inner.find(']')));
    return parsed;
  }
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = LineKind::Key;
  parsed.name = Trim(text.substr(0, equals));
  parsed.value = Trim(text.substr(equals + 1));
  return parsed;
}

// Where section/key stands in the file.
struct KeyPlace {
  bool sectionFound = false;
  bool keyFound = false;
  Line keyLine;   // the key's line, when found
  Line lastLine;  // the section line or the section's last key line
  std::string_view value;
};

KeyPlace FindKey(std::string_view bytes, std::string_view section, std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  for (size_t pos = 0; pos < bytes.size();) {
    const Line line = NextLine(bytes, pos);
    pos = line.end;
    const ParsedLine parsed = ParseLine(bytes.substr(line.begin, line.contentEnd - line.begin));
    if (parsed.kind == LineKind::Section) {
      if (place.sectionFound) break;  // only the first section of that name counts
      if (SameName(parsed.name, section)) {
        place.sectionFound = inSection = true;
        place.lastLine = line;
      }
    } else if (parsed.kind == LineKind::Key && inSection) {
      place.lastLine = line;
      if (SameName(parsed.name, key)) {
        place.keyFound = true;
        place.keyLine = line;
        place.value = parsed.value;
        break;
      }
    }
  }
  return place;
}

// Names and values go into one line each: line breaks and zero bytes become blanks.
std::string LineSafe(std::string_view utf8) {
  std::string bytes = Utf8ToWindows1252(utf8);
  for (char& c : bytes) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return bytes;
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Creates a new file beside the target with a name nobody else uses.
int CreateTemporaryFile(const std::string& directory, std::string& tempPath) {
  std::random_device seed;
  std::mt19937 generator(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = directory + "/.boomforge-" + std::to_string(::getpid()) + "-" +
               std::to_string(generator() % 1000000000u) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string ProfileValueFromText(std::string_view fileBytes, std::string_view section,
                                 std::string_view key, std::string_view defaultText) {
  const KeyPlace place =
      FindKey(fileBytes, Utf8ToWindows1252(section), Utf8ToWindows1252(key));
  if (!place.keyFound || place.value.empty()) return std::string(defaultText);
  return Windows1252ToUtf8(place.value.substr(0, kMaxProfileValue));
}

std::string SetProfileValueInText(std::string fileBytes, std::string_view section,
                                  std::string_view key, std::string_view value) {
  const std::string sectionBytes = LineSafe(section);
  const std::string keyBytes = LineSafe(key);
  const std::string keyLine = keyBytes + "=" + LineSafe(value);
  const KeyPlace place = FindKey(fileBytes, sectionBytes, keyBytes);

  if (place.keyFound) {
    const Line& line = place.keyLine;
    fileBytes.replace(line.begin, line.contentEnd - line.begin, keyLine);
    return fileBytes;
  }
  if (place.sectionFound) {
    const Line& last = place.lastLine;
    std::string insert;
    if (last.end == last.contentEnd) insert += kLineEnd;  // last line of a file without line end
    insert += keyLine;
    insert += kLineEnd;
    fileBytes.insert(last.end, insert);
    return fileBytes;
  }
  if (!fileBytes.empty() && fileBytes.back() != '\n') fileBytes += kLineEnd;
  fileBytes += "[";
  fileBytes += sectionBytes;
  fileBytes += "]";
  fileBytes += kLineEnd;
  fileBytes += keyLine;
  fileBytes += kLineEnd;
  return fileBytes;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Only regular files: a pipe or a device would block or never end.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProfileFileBytes) {
    ::close(fd);
    return false;
  }
  std::string text;
  std::array<char, 65536> buffer{};
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<size_t>(got));
    if (text.size() > kMaxProfileFileBytes) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (ok) bytes = std::move(text);
  return ok;
}

bool ReadFileBytesOrEmpty(const std::string& path, std::string& bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    bytes.clear();
    return true;
  }
  return ReadFileBytes(path, bytes);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  std::string target = path;
  struct stat st {};
  bool exists = false;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link points to and keep the link.
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (resolved == nullptr) return false;
      target = resolved;
      std::free(resolved);
      if (::stat(target.c_str(), &st) != 0) return false;
    }
    if (!S_ISREG(st.st_mode) || IsReadOnly(st)) return false;
    exists = true;
  } else if (errno != ENOENT) {
    return false;
  }

  const std::string directory = DirectoryOf(target);
  struct stat dirStat {};
  // Mode bits are checked explicitly, so that a read-only file or directory
  // stays untouched even for a user whom the system lets write anyway.
  if (::stat(directory.c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode) ||
      IsReadOnly(dirStat)) {
    return false;
  }

  std::string tempPath;
  const int fd = CreateTemporaryFile(directory, tempPath);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (ok && exists) {
    ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
      [[maybe_unused]] const int owner = ::fchown(fd, st.st_uid, st.st_gid);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultText) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return std::string(defaultText);
  return ProfileValueFromText(bytes, section, key, defaultText);
}

bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value) {
  std::string bytes;
  if (!ReadFileBytesOrEmpty(path, bytes)) return false;
  return ReplaceFileAtomically(path, SetProfileValueInText(std::move(bytes), section, key, value));
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text += c;
    } else if (b < 0xA0) {
      AppendUtf8(text, kHighControls[b - 0x80]);
    } else {
      AppendUtf8(text, b);
    }
  }
  return text;
}

std::string Utf8ToWindows1252(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t c = 0;
    if (b < 0x80) {
      length = 1;
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      c = b & 0x07;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
      } else {
        c = (c << 6) | (next & 0x3F);
      }
    }
    // Overlong forms would smuggle in ASCII; they count as broken text.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && c < kSmallest[length]) valid = false;
    if (!valid) {
      bytes += '?';
      ++i;
      continue;
    }
    bytes += Windows1252Byte(c);
    i += length;
  }
  return bytes;
}

}  // namespace boomforge
