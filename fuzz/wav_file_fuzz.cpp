// SPDX-License-Identifier: MIT
// Arbitrary bytes as a WAV file the Waveform window is asked to show.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/sound_analysis.h"
#include "analysis/wav_file.h"

namespace {

using namespace boomforge;

// A trap stops the process at once, which the fuzzer records as a crash for this input; unlike
// assert, it stays in when NDEBUG is defined.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WavReadResult read = ParseWav(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(read.ok == read.error.empty());
  if (!read.ok) return 0;
  // Each sample takes at least two bytes of input, so a header that claims more data than there is
  // cannot inflate the sound.
  Check(read.sound.samples.size() * 2 <= size);
  Analyser analyser;
  const SoundAnalysis a = analyser.Analyse(read.sound);
  Check(a.stats.sampleCount == read.sound.samples.size());
  Check(a.stats.clippedSamples <= a.stats.sampleCount);
  // A NaN offset fails too, since its comparison with 1 is false.
  Check(std::isfinite(a.stats.lengthMs) && std::abs(a.stats.dcOffset) <= 1);
  Check(a.stats.peakFrequency >= 0 && a.stats.peakFrequency <= read.sound.sampleRate / 2.0);
  for (const size_t columns : {size_t{1}, size_t{333}}) {
    // The range asked for is twice the sound's length, so columns past the last sample, or of an
    // empty sound, must still be delivered.
    Check(WaveformColumns(read.sound.samples, a.stats.sampleCount * 2, columns).size() == columns);
    Check(LogSpectrumColumns(a.spectrum, 20, 22000, columns).size() == columns);
    Check(SpectrogramGrid(a.spectrogram, a.stats.sampleCount, 20, 22000, columns, 7).size() ==
          columns * 7);
  }
  return 0;
}
