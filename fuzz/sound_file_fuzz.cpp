// SPDX-License-Identifier: MIT
// Arbitrary bytes as a sound file, as a profile file to write into, and as an envelope text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "platform/profile_file.h"

namespace {

using namespace boomforge;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A loaded text that a save and a load give back unchanged: one line, no outer blanks.
bool SurvivesRewrite(const std::string& text) {
  if (text.find_first_of(std::string_view("\r\0", 2)) != std::string::npos) return false;
  return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                          text.back() != '\t');
}

void FuzzSoundFile(std::string_view bytes) {
  // The file read once answers every key as a scan of the file per key does.
  const ProfileText readOnce(bytes);
  for (const ParameterInfo& info : ParameterTable()) {
    Check(readOnce.Value(info.fileSection, info.fileKey, "-") ==
          ProfileValueFromText(bytes, info.fileSection, info.fileKey, "-"));
  }
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  if (!LoadSoundText(bytes, p, envelopes)) {
    Check(p == SoundParameters{});
    return;
  }
  bool rewritable = true;
  for (const ParameterInfo& info : ParameterTable()) {
    if (info.kind == ParamKind::Text) {
      Check(Utf8ToWindows1252(info.TextValue(p)).size() <= kMaxProfileValue);
      rewritable = rewritable && SurvivesRewrite(info.TextValue(p));
    } else if (info.kind != ParamKind::Envelope) {
      Check(info.IntValue(p) >= info.minimum && info.IntValue(p) <= info.maximum);
    }
  }
  for (int e = 1; e <= kEnvelopeCount; ++e) Check(EndMarkSlot(envelopes.Row(e)) <= kMaxEnvelopePoints);

  // Saving into the same bytes and loading again gives the same sound.
  const std::string saved = SoundFileText(std::string(bytes), p, envelopes);
  SoundParameters reloaded;
  EnvelopeTable reloadedEnvelopes;
  Check(LoadSoundText(saved, reloaded, reloadedEnvelopes));
  if (rewritable) Check(reloaded == p);
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    // An empty envelope reloads as the reader's default, and a text longer than
    // the reader takes (absurdly large times) cannot come back whole.
    const std::string text = FormatEnvelope(envelopes, e);
    if (!text.empty() && text.size() <= kMaxProfileValue) {
      Check(FormatEnvelope(reloadedEnvelopes, e) == text);
    }
  }
}

void FuzzProfileWrite(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto table = ParameterTable();
  const ParameterInfo& info = table[static_cast<uint8_t>(bytes[0]) % table.size()];
  const std::string_view rest = bytes.substr(1);
  const size_t split = rest.find('\x01');
  const std::string_view value = split == std::string_view::npos ? rest.substr(0, 40)
                                                                 : rest.substr(0, split);
  const std::string file(split == std::string_view::npos ? rest : rest.substr(split + 1));

  const std::string written = SetProfileValueInText(file, info.fileSection, info.fileKey, value);
  const std::string back = ProfileValueFromText(written, info.fileSection, info.fileKey, "");
  // Plain ASCII without outer blanks reads back as written.
  bool plain = !value.empty() && value.size() <= kMaxProfileValue && SurvivesRewrite(std::string(value));
  for (char c : value) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) Check(back == value);
  // Writing the same value again changes nothing.
  Check(SetProfileValueInText(written, info.fileSection, info.fileKey, value) == written);
}

void FuzzEnvelope(std::string_view bytes) {
  EnvelopeTable table;
  const int e = 1 + static_cast<int>(bytes.size() % kEnvelopeCount);
  ParseEnvelope(table, e, bytes);
  Check(EndMarkSlot(table.Row(e)) <= kMaxEnvelopePoints);
  for (int other = 0; other <= kEnvelopeCount; ++other) {
    if (other != e) Check(table.Row(other) == EnvelopeRow{});
  }
  std::string text = FormatEnvelope(table, e);
  if (!text.empty()) text.pop_back();  // the reader drops the trailing blank
  EnvelopeTable again;
  ParseEnvelope(again, e, text);
  Check(FormatEnvelope(again, e) == FormatEnvelope(table, e) || text.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FuzzSoundFile(bytes);
  FuzzProfileWrite(bytes);
  FuzzEnvelope(bytes);
  (void)Windows1252ToUtf8(Utf8ToWindows1252(bytes));
  return 0;
}
