// SPDX-License-Identifier: MIT
// Arbitrary paths through SoundTitle.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_files.h"
#include "model/sound_file.h"

namespace {

using boomforge::SoundTitle;
using boomforge::fuzzing::Check;

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string title = SoundTitle(path);
  // Case changes keep every character's length: the title is the stem, plus "KIT ".
  Check(title.size() <= path.size() + 1);
  Check(title.find_first_of("/\\") == std::string::npos);
  // A whole character is never cut in two.
  if (IsValidUtf8(path)) Check(IsValidUtf8(title));

  // The kit's name goes before the title of the file alone.
  const size_t last = path.find_last_of("/\\");
  if (last != std::string_view::npos) {
    const std::string fileTitle = SoundTitle(path.substr(last + 1));
    Check(title.size() >= fileTitle.size());
    Check(title.compare(title.size() - fileTitle.size(), fileTitle.size(), fileTitle) == 0);
    const size_t before = last == 0 ? std::string_view::npos : path.find_last_of("/\\", last - 1);
    if (last > 0 && before != std::string_view::npos && before > 0) {
      Check(title.size() == (last - before - 1) + 1 + fileTitle.size());
    } else {
      Check(title == fileTitle);
    }
  }
  return 0;
}
