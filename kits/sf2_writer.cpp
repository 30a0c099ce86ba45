// SPDX-License-Identifier: MIT
#include "kits/sf2_writer.h"

#include <algorithm>
#include <string_view>

namespace boomforge {
namespace {

// Builds a whole SoundFont in memory as one string of nested RIFF chunks. Bytes appends
// little-endian fields, and Chunk and List wrap finished bodies, so inner parts are built before
// the ones that hold them. Sf2Bytes walks the sounds twice, first for sample data and headers,
// then for instrument zones. The tables refer to each other by index, so both walks must keep the
// same order. Each table ends in a terminal record that marks where the last real entry stops.
constexpr uint16_t kPercussionBank = 128;
constexpr uint32_t kSampleRate = 44100;
constexpr uint16_t kMonoSample = 1;
// A loop must keep 8 points clear of the sample's ends for interpolation,
// even where the sample does not loop.
constexpr uint32_t kLoopMargin = 8;

// Generator numbers of the format.
enum GeneratorOperator : uint16_t {
  kReleaseVolEnv = 38,
  kInstrument = 41,
  kKeyRange = 43,
  kSampleId = 53,
  kSampleModes = 54,
  kExclusiveClass = 57,
  kOverridingRootKey = 58,
};
// The longest release the format allows (100 s): a short note must not cut a
// drum that is still sounding.
constexpr uint16_t kLongestRelease = 8000;

// A growing byte buffer. Multi-byte values go through U8 low byte first, so the output is
// little-endian whatever the host's byte order.
class Bytes {
 public:
  void U8(uint8_t v) { data_ += static_cast<char>(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v & 0xFFFF));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Text(std::string_view s) { data_.append(s); }
  // A name field of fixed length, zero-filled (and so always zero-terminated).
  void Name(std::string_view s) {
    // At most 19 characters are kept, which leaves at least one zero in the 20-byte field.
    const std::string_view kept = s.substr(0, std::min(s.size(), kSf2NameLength - 1));
    data_.append(kept);
    data_.append(kSf2NameLength - kept.size(), '\0');
  }
  void Append(const Bytes& other) { data_ += other.data_; }
  size_t size() const { return data_.size(); }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// The size field counts the body without the pad byte: a 5-byte body stores 5 and takes 14 bytes
// in all. A parent chunk does count that pad, because it is part of the parent's body.
Bytes Chunk(std::string_view id, const Bytes& body) {
  Bytes chunk;
  chunk.Text(id);
  chunk.U32(static_cast<uint32_t>(body.size()));
  chunk.Append(body);
  if (body.size() % 2 != 0) chunk.U8(0);
  return chunk;
}

// The list type belongs to the body, so its four bytes count towards the LIST size.
Bytes List(std::string_view type, std::initializer_list<Bytes> chunks) {
  Bytes body;
  body.Text(type);
  for (const Bytes& c : chunks) body.Append(c);
  return Chunk("LIST", body);
}

// A zero-terminated text of even length.
Bytes EvenText(std::string_view s) {
  Bytes b;
  // The cut at 254 leaves room for the terminator and a possible pad, so the text takes at most
  // 256 bytes.
  b.Text(s.substr(0, 254));
  b.U8(0);
  if (b.size() % 2 != 0) b.U8(0);
  return b;
}

// Printable ASCII only: the header names are plain 8-bit text.
std::string AsciiName(std::string_view s) {
  std::string out;
  // Works byte by byte, so a two-byte UTF-8 character becomes two underscores.
  for (const char c : s) out += (c >= 0x20 && c < 0x7F) ? c : '_';
  return out;
}

void AddGenerator(Bytes& b, uint16_t oper, uint16_t amount) {
  b.U16(oper);
  b.U16(amount);
}

Bytes InfoList(const std::string& kitName) {
  Bytes version;
  version.U16(2);
  version.U16(1);
  return List("INFO",
              {Chunk("ifil", version), Chunk("isng", EvenText("EMU8000")),
               Chunk("INAM", EvenText(AsciiName(kitName))), Chunk("ISFT", EvenText("Boomforge"))});
}

}  // namespace

std::string Sf2Bytes(const std::string& kitName, const std::vector<Sf2Sound>& sounds) {
  Bytes smpl;
  Bytes shdr;
  for (const Sf2Sound& sound : sounds) {
    // Positions in the headers count 16-bit samples from the start of smpl, not bytes. If the
    // first sound has 1000 samples, it runs from 0 to 1000 and the next one starts at 1046, after
    // the padding.
    const auto start = static_cast<uint32_t>(smpl.size() / 2);
    for (const int16_t s : sound.samples) smpl.U16(static_cast<uint16_t>(s));
    for (size_t i = 0; i < kSf2SamplePadding; ++i) smpl.U16(0);
    const auto end = static_cast<uint32_t>(start + sound.samples.size());
    // Requires more than 32 samples, so that a loop remains between the two margins. With 33
    // samples it runs from start + 8 to start + 25; shorter sounds use their full range.
    const bool roomForLoop = sound.samples.size() > 4 * kLoopMargin;
    shdr.Name(AsciiName(sound.name));
    shdr.U32(start);
    shdr.U32(end);
    shdr.U32(roomForLoop ? start + kLoopMargin : start);
    shdr.U32(roomForLoop ? end - kLoopMargin : end);
    shdr.U32(kSampleRate);
    shdr.U8(static_cast<uint8_t>(sound.note));
    shdr.U8(0);   // pitch correction
    shdr.U16(0);  // sample link
    shdr.U16(kMonoSample);
  }
  shdr.Name("EOS");
  for (int i = 0; i < 5; ++i) shdr.U32(0);
  shdr.U8(0);
  shdr.U8(0);
  shdr.U16(0);
  shdr.U16(0);

  // One preset zone that plays the instrument.
  Bytes phdr;
  phdr.Name(AsciiName(kitName));
  phdr.U16(0);
  phdr.U16(kPercussionBank);
  phdr.U16(0);
  phdr.U32(0);
  phdr.U32(0);
  phdr.U32(0);
  phdr.Name("EOP");
  phdr.U16(0);
  phdr.U16(0);
  // The terminal record's zone index closes the preset's range: it owns zone 0 up to, but not
  // including, zone 1.
  phdr.U16(1);
  phdr.U32(0);
  phdr.U32(0);
  phdr.U32(0);
  Bytes pbag;
  pbag.U16(0);
  pbag.U16(0);
  pbag.U16(1);
  pbag.U16(0);
  Bytes pgen;
  AddGenerator(pgen, kInstrument, 0);
  AddGenerator(pgen, 0, 0);

  // One instrument zone per sound: its key only, rooted on that key, no loop.
  Bytes ibag;
  Bytes igen;
  uint16_t generators = 0;
  for (size_t i = 0; i < sounds.size(); ++i) {
    const Sf2Sound& sound = sounds[i];
    const auto note = static_cast<uint16_t>(sound.note);
    // Each zone stores the index of its first generator, and the next record's value ends it. For
    // two sounds where only the first has an exclusive class, the indexes are 0, 6 and 11.
    ibag.U16(generators);
    ibag.U16(0);
    // The key range must be the first generator of a zone, and the sample the last. Low and high
    // key share one amount, so note 36 gives 0x2424.
    AddGenerator(igen, kKeyRange, static_cast<uint16_t>(note | note << 8));
    AddGenerator(igen, kReleaseVolEnv, kLongestRelease);
    if (sound.exclusiveClass != 0) {
      AddGenerator(igen, kExclusiveClass, static_cast<uint16_t>(sound.exclusiveClass));
      ++generators;
    }
    AddGenerator(igen, kOverridingRootKey, note);
    AddGenerator(igen, kSampleModes, 0);
    // The zone's position doubles as its sample header index, since shdr was filled in the same
    // order.
    AddGenerator(igen, kSampleId, static_cast<uint16_t>(i));
    // Counts the five unconditional generators; the optional one is counted in its branch. A
    // generator added to this loop must be counted too, or later zones start at the wrong place.
    generators = static_cast<uint16_t>(generators + 5);
  }
  ibag.U16(generators);
  ibag.U16(0);
  AddGenerator(igen, 0, 0);
  Bytes inst;
  inst.Name(AsciiName(kitName));
  inst.U16(0);
  inst.Name("EOI");
  inst.U16(static_cast<uint16_t>(sounds.size()));

  // Only the terminal modulator record, ten zero bytes, which serves the preset and the instrument
  // alike.
  Bytes noModulators;
  for (int i = 0; i < 5; ++i) noModulators.U16(0);

  Bytes body;
  body.Text("sfbk");
  body.Append(InfoList(kitName));
  body.Append(List("sdta", {Chunk("smpl", smpl)}));
  body.Append(
      List("pdta", {Chunk("phdr", phdr), Chunk("pbag", pbag), Chunk("pmod", noModulators),
                    Chunk("pgen", pgen), Chunk("inst", inst), Chunk("ibag", ibag),
                    Chunk("imod", noModulators), Chunk("igen", igen), Chunk("shdr", shdr)}));
  return Chunk("RIFF", body).data();
}

}  // namespace boomforge
