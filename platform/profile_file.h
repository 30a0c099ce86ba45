// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"  // ReplaceFileAtomically

namespace boomforge {

// Profile (INI) files as the sound files use them. Files are single-byte
// Windows-1252 text with CR LF line ends; values cross this interface as UTF-8.
// Section and key names match without regard to case, blanks around them and
// around a value are ignored, the first of two equal sections or keys counts,
// and at most kMaxProfileValue characters of a value are read.

inline constexpr size_t kMaxProfileValue = 254;
// Larger files are not read (a sound file is a few hundred bytes).
inline constexpr long kMaxProfileFileBytes = 16L * 1024 * 1024;

// Value of section/key in the file text, or defaultText when the section or
// key is missing or the value is empty.
std::string ProfileValueFromText(std::string_view fileBytes, std::string_view section,
                                 std::string_view key, std::string_view defaultText);

// A file text read once for many lookups, each giving what
// ProfileValueFromText gives. It points into the text, which must outlive it.
class ProfileText {
 public:
  explicit ProfileText(std::string_view fileBytes);
  std::string Value(std::string_view section, std::string_view key,
                    std::string_view defaultText) const;

 private:
  // By lower-case section name, then key name: the first value of each.
  using Keys = std::map<std::string, std::string_view, std::less<>>;
  std::map<std::string, Keys, std::less<>> sections_;
};

// The file text with section/key set to value: the key's line is replaced
// where it stands, a missing key goes at the end of its section, a missing
// section at the end of the file; every other byte stays as it was.
std::string SetProfileValueInText(std::string fileBytes, std::string_view section,
                                  std::string_view key, std::string_view value);

// The file's value, or defaultText (also when the file cannot be read).
std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultText);

// Sets one key of the file, creating file and section when needed. The file
// is replaced atomically; false when it could not be written.
bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value);

// Whole-file helpers shared with the sound-file writer. Only regular files of
// at most kMaxProfileFileBytes are read; bytes is left alone on failure.
bool ReadFileBytes(const std::string& path, std::string& bytes);
enum class ReadStatus { Read, CannotRead, TooLarge };
// As ReadFileBytes, telling a file too large from one that cannot be read.
ReadStatus ReadFileBytesStatus(const std::string& path, std::string& bytes);
// As ReadFileBytes, but a file that does not exist reads as empty text.
bool ReadFileBytesOrEmpty(const std::string& path, std::string& bytes);

// Character set conversions; a character outside Windows-1252 becomes "?".
std::string Windows1252ToUtf8(std::string_view bytes);
std::string Utf8ToWindows1252(std::string_view text);

}  // namespace boomforge
