// SPDX-License-Identifier: MIT
#include "model/sound_file.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/profile_file.h"

namespace boomforge {
namespace {

// Turns the bytes of a sound file into parameters and envelope rows, and back into bytes. Both
// directions walk ParameterTable, so the same row names the key that is read and the key that is
// written. Loading has two steps: ParseSoundText fills a separate SoundFileData without touching
// the current sound, and ApplySoundFile then copies it over the caller's data if the status is
// Loaded. Saving starts from the text already in the file and sets one key after another in it.
// SoundTitle stands apart and works on the path alone.
constexpr std::string_view kGeneral = "General";
constexpr std::string_view kVersionKey = "Version";

size_t CodePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A stray continuation byte counts as one, so that callers still move forward on malformed text.
  return 1;
}

// Upper or lower case of ASCII and of the Latin-1 letters, the letters a sound's name can hold.
std::string ChangeCase(std::string_view text, bool upper) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      char c = text[i];
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      out += c;
      ++i;
      continue;
    }
    if (b == 0xC3 && i + 1 < text.size()) {
      // U+00C0..U+00DE and U+00E0..U+00FE, without the multiplication and division signs.
      auto second = static_cast<unsigned char>(text[i + 1]);
      // Upper case lies 0x20 below lower case here: C3 A9 becomes C3 89. The sharp s (9F) and the
      // y with diaeresis (BF) fall outside both ranges and stay as they are.
      if (upper && second >= 0xA0 && second <= 0xBE && second != 0xB7) second -= 0x20;
      if (!upper && second >= 0x80 && second <= 0x9E && second != 0x97) second += 0x20;
      out += text[i];
      out += static_cast<char>(second);
      i += 2;
      continue;
    }
    // The minimum keeps a sequence cut off at the end of the text from pushing i past the end.
    const size_t length = std::min(CodePointLength(b), text.size() - i);
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// The text without its last count code points.
std::string_view DropLastCodePoints(std::string_view text, int count) {
  while (count > 0 && !text.empty()) {
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
    --count;
  }
  return text;
}

std::string_view FirstCodePoint(std::string_view text) {
  if (text.empty()) return text;
  return text.substr(0, std::min(CodePointLength(static_cast<unsigned char>(text[0])), text.size()));
}

// Envelopes live outside SoundParameters, and ParameterText gives an empty text for them, so they
// must be caught here before a save.
std::string KeyText(const ParameterInfo& info, const SoundParameters& p,
                    const EnvelopeTable& envelopes) {
  if (info.kind == ParamKind::Envelope) return FormatEnvelope(envelopes, info.envelope);
  return ParameterText(info, p);
}

}  // namespace

SoundFileData ParseSoundText(std::string_view bytes) {
  SoundFileData file;
  const ProfileText text(bytes);
  // Checked before any row is read: a file without the version would otherwise load as a sound
  // made of defaults.
  if (text.Value(kGeneral, kVersionKey, "") != kVersionText) {
    file.status = SoundFileStatus::NotASoundFile;
    return file;
  }
  file.status = SoundFileStatus::Loaded;
  for (const ParameterInfo& info : ParameterTable()) {
    // The fallback is the reader's default, not the start-up value. A file that holds only the
    // version loads with Tone off, although a new sound has it on.
    std::string value = text.Value(info.fileSection, info.fileKey, info.missing);
    switch (info.kind) {
      case ParamKind::Tick:
      case ParamKind::Scroll:
      case ParamKind::List:
        // Clamping happens here, so file.p holds values in range: a Level of 300 is stored as 181.
        info.intField(file.p) = ControlValueFromText(info, value);
        break;
      case ParamKind::Text:
        info.textField(file.p) = std::move(value);
        break;
      case ParamKind::Envelope:
        file.envelopeTexts.emplace_back(info.envelope, std::move(value));
        break;
    }
  }
  return file;
}

SoundFileData ParseSoundFile(const std::string& path) {
  std::string bytes;
  switch (ReadFileBytesStatus(path, bytes)) {
    case ReadStatus::Read:
      break;
    case ReadStatus::CannotRead:
      // The default status of SoundFileData is already CannotRead.
      return {};
    case ReadStatus::TooLarge: {
      SoundFileData file;
      file.status = SoundFileStatus::TooLarge;
      return file;
    }
  }
  return ParseSoundText(bytes);
}

SoundFileStatus ApplySoundFile(SoundFileData&& file, SoundParameters& p, EnvelopeTable& envelopes) {
  if (file.status != SoundFileStatus::Loaded) return file.status;
  // Field by field: a load leaves alone whatever the table does not name.
  for (const ParameterInfo& info : ParameterTable()) {
    switch (info.kind) {
      case ParamKind::Tick:
      case ParamKind::Scroll:
      case ParamKind::List:
        info.intField(p) = info.intField(file.p);
        break;
      case ParamKind::Text:
        // Takes the text out of file, which is therefore good for one load only.
        info.textField(p) = std::move(info.textField(file.p));
        break;
      // Envelope rows have no field accessor; their texts are parsed after this loop.
      case ParamKind::Envelope:
        break;
    }
  }
  for (const auto& [e, text] : file.envelopeTexts) ParseEnvelope(envelopes, e, text);
  return SoundFileStatus::Loaded;
}

bool LoadSoundText(std::string_view bytes, SoundParameters& p, EnvelopeTable& envelopes) {
  return ApplySoundFile(ParseSoundText(bytes), p, envelopes) == SoundFileStatus::Loaded;
}

SoundFileStatus ReadSoundFile(const std::string& path, SoundParameters& p,
                              EnvelopeTable& envelopes) {
  return ApplySoundFile(ParseSoundFile(path), p, envelopes);
}

bool LoadSoundFile(const std::string& path, SoundParameters& p, EnvelopeTable& envelopes) {
  return ReadSoundFile(path, p, envelopes) == SoundFileStatus::Loaded;
}

std::string SoundFileText(std::string existingBytes, const SoundParameters& p,
                          const EnvelopeTable& envelopes) {
  // The version goes in first, so that ParseSoundText accepts the result even when existingBytes
  // was empty.
  std::string text = SetProfileValueInText(std::move(existingBytes), kGeneral, kVersionKey,
                                           kVersionText);
  for (const ParameterInfo& info : ParameterTable()) {
    text = SetProfileValueInText(std::move(text), info.fileSection, info.fileKey,
                                 KeyText(info, p, envelopes));
  }
  return text;
}

bool SaveSoundFile(const std::string& path, const SoundParameters& p,
                   const EnvelopeTable& envelopes) {
  std::string existing;
  // A file that exists but cannot be read is not overwritten: its other keys would be lost.
  if (!ReadFileBytesOrEmpty(path, existing)) return false;
  return ReplaceFileAtomically(path, SoundFileText(std::move(existing), p, envelopes));
}

std::string SoundTitle(std::string_view path) {
  const size_t last = path.find_last_of("/\\");
  const std::string_view fileName = last == std::string_view::npos ? path : path.substr(last + 1);
  // Cuts three code points, the length of ".BF", without looking for a dot. A shorter name leaves
  // an empty stem, which the next steps accept.
  const std::string_view stem = DropLastCodePoints(fileName, 3);
  const std::string_view first = FirstCodePoint(stem);
  const std::string title = ChangeCase(first, true) + ChangeCase(stem.substr(first.size()), false);
  // With last at 0, the search below would start at last - 1, which wraps round to the largest
  // size_t.
  if (last == std::string_view::npos || last == 0) return title;
  const size_t before = path.find_last_of("/\\", last - 1);
  // The folder is named only when another separator stands before it, and not at the very start:
  // "/a/ROCK/KICK1.BF" gives "ROCK Kick1", but "ROCK/KICK1.BF" and "/ROCK/KICK1.BF" give "Kick1".
  if (before == std::string_view::npos || before == 0) return title;
  return ChangeCase(path.substr(before + 1, last - before - 1), true) + " " + title;
}

}  // namespace boomforge
