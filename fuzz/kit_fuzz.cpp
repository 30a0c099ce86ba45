// SPDX-License-Identifier: MIT
// Kits built from fuzzed names (case twins, folders, pipes, links inside and
// out) through listing, Generate WAVs, Delete WAVs and Delete File. Nothing
// outside the kit may change, nothing may hang, and no temporary or lock
// file may stay behind.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "kits/generation.h"
#include "kits/kit_directory.h"
#include "kits/kit_lock.h"
#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;
using fuzzing::Check;

// Eight entries, as NextName picks one with three bits.
constexpr std::string_view kExtensions[] = {".bf", ".wav", ".BF", ".WAV", ".Wav", "", ".tmp", ".bF"};
const std::string kSound = "[General]\r\nVersion=Boomforge v1.0\r\n[Tone]\r\nOn=1\r\nEnvelope=0,100 100,0\r\n";

enum Kind { kSoundFile, kJunkFile, kFolder, kFifo, kLinkOut, kLinkDangling, kLinkIn, kLinkFolderOut, kKinds };

// Past the end Byte gives 0, so a short input still yields complete names and entries; the loops
// ask Empty to stop early.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

char FlipCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// A plain file name from the input; often the case twin of an earlier stem.
std::string NextName(Input& in, std::vector<std::string>& stems) {
  // Bit 7 asks for a twin, bits 3 to 5 pick the extension, and the low three bits are a new stem's
  // length less one. For example, 0x8A takes an earlier stem with ".wav", or, when there is none
  // yet, reads a new one of 3 characters.
  const uint8_t head = in.Byte();
  std::string stem;
  if ((head & 0x80) && !stems.empty()) {
    stem = stems[in.Byte() % stems.size()];
    for (char& c : stem) {
      // Each character uses up one byte, whose low bit decides the flip: bytes 1 and 0 turn "ab"
      // into "Ab". With no bit set the stem repeats as it was, perhaps with another extension.
      if (in.Byte() & 1) c = FlipCase(c);
    }
  } else {
    const size_t length = 1 + (head & 0x07);
    for (size_t i = 0; i < length; ++i) {
      char c = static_cast<char>(in.Byte());
      // A slash would lead into another directory and a zero byte would cut the name short in
      // system calls.
      if (c == '/' || c == '\0') c = 'k';
      stem += c;
    }
    stems.push_back(stem);
  }
  return stem + std::string(kExtensions[(head >> 3) & 0x07]);
}

void Make(Kind kind, const fs::path& at, const fs::path& kit, const fs::path& outside,
          const std::vector<std::string>& made, Input& in) {
  std::error_code ec;
  switch (kind) {
    case kSoundFile:
      std::ofstream(at, std::ios::binary) << kSound;
      break;
    case kJunkFile:
      std::ofstream(at, std::ios::binary) << "RIFF junk " << static_cast<int>(in.Byte());
      break;
    case kFolder:
      fs::create_directory(at, ec);
      break;
    case kFifo:
      ::mkfifo(at.c_str(), 0600);
      break;
    case kLinkOut:
      fs::create_symlink(outside / ((in.Byte() & 1) ? "sound.bf" : "victim.wav"), at, ec);
      break;
    case kLinkDangling:
      // Nothing is named "created" outside, so a write through this link would show up as a new
      // name in the snapshot.
      fs::create_symlink(outside / "created", at, ec);
      break;
    case kLinkIn:
      // The entry pointed to may be a link itself, so chains of links can form, some of them
      // leading outside.
      if (!made.empty()) fs::create_symlink(kit / made[in.Byte() % made.size()], at, ec);
      break;
    case kLinkFolderOut:
      fs::create_directory_symlink(outside, at, ec);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const fuzzing::ScratchDir scratch;
  const fs::path kit = scratch.path() / "KIT";
  const fs::path outside = scratch.path() / "outside";
  fs::create_directory(kit);
  fs::create_directory(outside);
  std::ofstream(outside / "victim.wav", std::ios::binary) << "outside WAV";
  std::ofstream(outside / "sound.bf", std::ios::binary) << kSound;
  const auto before = fuzzing::Snapshot(outside);

  std::vector<std::string> stems;
  std::vector<std::string> made;
  const int count = in.Byte() % 12;
  for (int i = 0; i < count && !in.Empty(); ++i) {
    const auto kind = static_cast<Kind>(in.Byte() % kKinds);
    const std::string name = NextName(in, stems);
    // A rejected name still uses up its bytes and its turn, so the kit may hold fewer than count
    // entries.
    if (!IsPlainName(name)) continue;
    std::error_code ec;
    // The link itself is looked at, not what it points to. A dangling link would otherwise pass
    // for a free name, and Make would then write through it and change the outside directory
    // itself.
    if (fs::exists(fs::symlink_status(kit / name, ec))) continue;
    Make(kind, kit / name, kit, outside, made, in);
    made.push_back(name);
  }
  // Pipes and folders are nobody's sound or WAV: they must stay as they are.
  std::vector<std::pair<std::string, fs::file_type>> fixed;
  // The types are read back from the disk, so an entry that could not be created is not expected
  // later. A link to a folder counts as a link here and is not held fixed.
  for (const std::string& name : made) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(kit / name, ec).type();
    if (type == fs::file_type::fifo || type == fs::file_type::directory) fixed.emplace_back(name, type);
  }

  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  // Kept across the steps, so a later generation starts from the state that the earlier ones left.
  EngineState state;
  for (int step = 0; step < 4 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    // Listed anew at each step, since the step before may have added or deleted files.
    const std::vector<KitEntry> entries = ListKitEntries(kit);
    for (const KitEntry& entry : entries) {
      // An entry either names a plain sound file or is marked wavOnly with an empty name, never
      // both or neither.
      Check(entry.wavOnly || IsPlainName(entry.soundFile));
      Check(entry.wavOnly == entry.soundFile.empty());
    }
    // Results are dropped because a refusal is a valid outcome here; what counts is the state of
    // the directories, checked at the end.
    switch (op % 4) {
      case 0:
      case 1: {
        GenerationHooks hooks;
        (void)GenerateKitWavs(kit, p, envelopes, state, hooks, op % 4 == 1);
        break;
      }
      case 2:
        (void)DeleteKitWavs(kit, entries);
        break;
      case 3:
        // The check for an empty list also keeps the modulus from dividing by zero.
        if (!entries.empty()) (void)DeleteSoundFiles(kit, entries[in.Byte() % entries.size()]);
        break;
    }
    (void)KitWavSize(kit);
  }

  // Compares names, kinds, link targets and file contents, so an added, removed or rewritten file
  // fails alike.
  Check(fuzzing::Snapshot(outside) == before);
  for (const auto& [name, type] : fixed) {
    std::error_code ec;
    // A deleted entry reads as not_found, so this catches removal as well as replacement.
    Check(fs::symlink_status(kit / name, ec).type() == type);
  }
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(kit, ec)) {
    Check(!IsAtomicTemporaryName(item.path().filename().string()));
  }
  // Looking at the link itself means that even a dangling link under the lock's name would count
  // as left behind.
  Check(!fs::exists(fs::symlink_status(kit / kKitLockName, ec)));
  return 0;
}
