// SPDX-License-Identifier: MIT
// Arbitrary bytes as a sound file, rendered. Whatever the file holds, the
// render either refuses before it writes anything or writes a whole WAV whose
// header describes exactly its samples, rewrites every note name, and reports
// success exactly when it sets WavUpToDate.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/engine_constants.h"
#include "synth/envelope_eval.h"
#include "synth/frequency_text.h"
#include "synth/render.h"
#include "synth/wav_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

// Longer sounds are only rendered when they are refused for their length;
// rendering them whole would make the fuzzer slow.
constexpr int64_t kLongestRendered = 3 * 44100;
constexpr int64_t kLongestWav = (INT64_C(0xFFFFFFFF) - 36) / 2;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

fs::path MakeWavPath() {
  char dir[] = "/tmp/boomforge-render-fuzz-XXXXXX";
  Check(::mkdtemp(dir) != nullptr);
  return fs::path(dir) / "render.wav";
}

const fs::path& WavPath() {
  static const fs::path path = MakeWavPath();
  // Registered after the path exists, so it runs before the path is destroyed.
  [[maybe_unused]] static const bool removedAtExit = std::atexit([] {
    std::error_code ec;
    fs::remove_all(WavPath().parent_path(), ec);
  }) == 0;
  return path;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The length the render will have: Stretch as the render clamps it.
int64_t ExpectedLength(const SoundParameters& p, const EnvelopeTable& envelopes) {
  EngineState probe;
  probe.StretchFactor = 0.01 * std::clamp(LeadingNumber(p.MasterLength), 10.0, 1000.0);
  return RenderLength(p, envelopes, probe);
}

void FuzzRender(std::string_view bytes) {
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  if (!LoadSoundText(bytes, p, envelopes)) return;
  const int64_t expected = ExpectedLength(p, envelopes);
  if (expected > kLongestRendered && expected <= kLongestWav) return;

  const fs::path& path = WavPath();
  fs::remove(path);
  EngineState state;
  const RenderResult r = RenderSound(p, envelopes, state, path.string());
  Check(r.ok == state.WavUpToDate);
  Check(r.ok == r.reason.empty());
  if (!r.prepared) {
    Check(!r.ok);
    Check(r.message == kCantOpenWorkingFile);
    Check(!fs::exists(path));
    return;
  }
  Check(r.message.empty());

  // Every note name has become a number of Hz, and Stretch lies in its range.
  for (std::string box : {p.txtTF1, p.txtTF2, p.txtOF1, p.txtOF2, p.txtNF, p.txtNF2}) {
    const std::string before = box;
    Check(UntunedFrequency(box).has_value() && box == before);
  }
  const double stretch = LeadingNumber(p.MasterLength);
  Check(stretch >= 10 && stretch <= 1000);

  EngineState after;
  after.StretchFactor = state.StretchFactor;
  const int64_t N = RenderLength(p, envelopes, after);
  Check(N == expected && N >= kMinimumLength && N % static_cast<int64_t>(kBlockLength) == 0);
  const std::vector<uint8_t> wav = ReadBytes(path);
  Check(wav.size() == kWaveHeaderSize + 2 * static_cast<size_t>(N));
  const auto header = WaveHeader(static_cast<uint32_t>(N));
  Check(std::equal(header.begin(), header.end(), wav.begin()));

  const int clip = Ticked(p.chkOn[kSectionDistortion]) ? LoudestSectionGain(p) : kClipLevel;
  for (size_t at = kWaveHeaderSize; at + 1 < wav.size(); at += 2) {
    const int sample = static_cast<int16_t>(wav[at] | wav[at + 1] << 8);
    Check(sample >= -clip && sample <= clip);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRender(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
