// SPDX-License-Identifier: MIT
#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace boomforge {
namespace {

// Reads and edits INI text directly on its Windows-1252 bytes. NextLine cuts the text into lines
// and ParseLine classifies them; FindKey uses both for a single lookup or edit, while ProfileText
// walks the text once and keeps a map for repeated lookups. Names given by callers are converted
// from UTF-8 before they are compared, and values are converted back when read. WriteProfileValue
// reads the whole file, changes the text in memory and hands the result to ReplaceFileAtomically.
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

// Returns a view into the same text, so nothing is copied. A carriage return is dropped only at
// the back, where a stray one can remain before the line end.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Folds ASCII letters only, independent of the locale: the bytes 0xC4 and 0xE4 stay different
// names.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Three bytes are the longest form needed, since callers pass either a byte value or an entry of
// kHighControls. For example 0x20AC becomes E2 82 AC.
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

// Code points 0x80 to 0x9F must go through the table and are not copied as they are: 0x20AC is
// found at index 0 and gives 0x80, while code point 0x80 itself is not in the table and gives "?".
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
  // Equals contentEnd only for a last line that has no line end.
  size_t end = 0;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, blanks removed
  std::string_view value;  // key lines: the text after the first "=", blanks removed
};

// Expects begin to be inside the text; the result then ends after begin, which is what lets the
// calling loops finish. In "a=1\r\nb" the first line has contentEnd 3 and end 5, and the second
// has both at 6.
Line NextLine(std::string_view bytes, size_t begin) {
  const size_t lf = bytes.find('\n', begin);
  Line line;
  line.begin = begin;
  if (lf == std::string_view::npos) {
    line.contentEnd = line.end = bytes.size();
  } else {
    line.end = lf + 1;
    // Comparing lf with begin first keeps an empty first line from reading the byte before the
    // text.
    line.contentEnd = (lf > begin && bytes[lf - 1] == '\r') ? lf - 1 : lf;
  }
  return line;
}

// There is no comment syntax: ";a=b" is a key named ";a". A line without "=" is Other, and "a=b=c"
// gives the value "b=c". The views in the result point into content.
ParsedLine ParseLine(std::string_view content) {
  ParsedLine parsed;
  const std::string_view text = Trim(content);
  if (!text.empty() && text.front() == '[') {
    const std::string_view inner = text.substr(1);
    parsed.kind = LineKind::Section;
    // Without a closing bracket find gives npos, and the rest of the line is the name. Text after
    // the bracket is ignored.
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
  // Points into the searched text, so it is valid only until that text changes.
  std::string_view value;
};

// Section and key must already be Windows-1252 bytes. When the key is missing, the result still
// tells SetProfileValueInText whether the section exists and where a new key belongs.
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
      // Moves on key lines only, so a new key goes before blank lines that separate this section
      // from the next.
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
  // Converting comes first, so the loop below sees the bytes that will be written. A line break
  // left in a value would start a new line and could be read as another key or section.
  std::string bytes = Utf8ToWindows1252(utf8);
  for (char& c : bytes) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return bytes;
}

}  // namespace

std::string ProfileValueFromText(std::string_view fileBytes, std::string_view section,
                                 std::string_view key, std::string_view defaultText) {
  const KeyPlace place =
      FindKey(fileBytes, Utf8ToWindows1252(section), Utf8ToWindows1252(key));
  if (!place.keyFound || place.value.empty()) return std::string(defaultText);
  // The cut is made on single-byte text, before the conversion, so it cannot split a UTF-8
  // sequence; the result may be longer than 254 bytes.
  return Windows1252ToUtf8(place.value.substr(0, kMaxProfileValue));
}

namespace {

// Two names give the same result exactly when SameName holds for them, which keeps ProfileText in
// agreement with FindKey.
std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace

// Only the names are copied into the map; the values stay views into fileBytes.
ProfileText::ProfileText(std::string_view fileBytes) {
  // Keys before the first section, and in a second section of a name, are not read.
  Keys* keys = nullptr;
  for (size_t pos = 0; pos < fileBytes.size();) {
    const Line line = NextLine(fileBytes, pos);
    pos = line.end;
    const ParsedLine parsed = ParseLine(fileBytes.substr(line.begin, line.contentEnd - line.begin));
    if (parsed.kind == LineKind::Section) {
      const auto [section, added] = sections_.try_emplace(LowerName(parsed.name));
      // A repeated section sets the pointer to null, so its keys are skipped. The pointer stays
      // valid while sections are added because a std::map does not move its elements.
      keys = added ? &section->second : nullptr;
    } else if (parsed.kind == LineKind::Key && keys != nullptr) {
      // Leaves an existing entry alone, so the first of two equal keys wins even when its value is
      // empty.
      keys->try_emplace(LowerName(parsed.name), parsed.value);
    }
  }
}

std::string ProfileText::Value(std::string_view section, std::string_view key,
                               std::string_view defaultText) const {
  const auto keys = sections_.find(LowerName(Utf8ToWindows1252(section)));
  if (keys == sections_.end()) return std::string(defaultText);
  const auto value = keys->second.find(LowerName(Utf8ToWindows1252(key)));
  if (value == keys->second.end() || value->second.empty()) return std::string(defaultText);
  return Windows1252ToUtf8(value->second.substr(0, kMaxProfileValue));
}

// Tries three cases in order: replace the key's line, add to its section, append a new section.
// Offsets from FindKey are used for one change only, since they no longer fit the text afterwards.
std::string SetProfileValueInText(std::string fileBytes, std::string_view section,
                                  std::string_view key, std::string_view value) {
  const std::string sectionBytes = LineSafe(section);
  const std::string keyBytes = LineSafe(key);
  const std::string keyLine = keyBytes + "=" + LineSafe(value);
  const KeyPlace place = FindKey(fileBytes, sectionBytes, keyBytes);

  if (place.keyFound) {
    const Line& line = place.keyLine;
    // Stops at contentEnd, so the line keeps the line end it had. The whole text is rewritten:
    // "Key = 1" set to 2 becomes "Key=2".
    fileBytes.replace(line.begin, line.contentEnd - line.begin, keyLine);
    return fileBytes;
  }
  if (place.sectionFound) {
    const Line& last = place.lastLine;
    std::string insert;
    // With "[A]\r\nx=1" the last line ends at 8 without a line end; without this the new key would
    // be glued to the value 1.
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

ReadStatus ReadFileBytesStatus(const std::string& path, std::string& bytes) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once, so that the file type can
  // be checked below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadStatus::CannotRead;
  struct stat st {};
  // Only regular files: a pipe or a device would block or never end.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::CannotRead;
  }
  if (st.st_size > kMaxProfileFileBytes) {
    ::close(fd);
    return ReadStatus::TooLarge;
  }
  std::string text;
  std::array<char, 65536> buffer{};
  ReadStatus status = ReadStatus::Read;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      status = ReadStatus::CannotRead;
      break;
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<size_t>(got));
    // Checked again while reading, because the file can grow after fstat gave its size.
    if (text.size() > kMaxProfileFileBytes) {
      status = ReadStatus::TooLarge;
      break;
    }
  }
  ::close(fd);
  // The caller's string is touched only here, after the whole file has been read.
  if (status == ReadStatus::Read) bytes = std::move(text);
  return status;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  return ReadFileBytesStatus(path, bytes) == ReadStatus::Read;
}

bool ReadFileBytesOrEmpty(const std::string& path, std::string& bytes) {
  struct stat st {};
  // lstat does not follow links, so a link to a missing file is not taken for an absent file; it
  // goes on to ReadFileBytes and fails there.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    bytes.clear();
    return true;
  }
  return ReadFileBytes(path, bytes);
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
  // An existing file that cannot be read ends the call here; going on would replace its contents
  // with a single key.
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

// Broken input gives one "?" for each byte that cannot be decoded, and decoding resumes at the
// very next byte. A valid character outside the code page gives a single "?" however many bytes it
// had.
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
    // Length is still 0 for a byte that cannot start a character, such as a lone continuation
    // byte. The size test catches a sequence cut off at the end of the text.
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
