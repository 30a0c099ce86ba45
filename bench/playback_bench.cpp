// SPDX-License-Identifier: MIT
// Playback of a long WAV: how long Play takes to start and how much memory
// the process gains while the sound plays ("peak_MiB").

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/audio_output.h"
#include "synth/wav_writer.h"

namespace {

namespace fs = std::filesystem;

// A WAV of dataBytes of silence held as a hole in the file.
fs::path SparseWav(std::uint32_t dataBytes) {
  const fs::path path = fs::temp_directory_path() / ("boomforge-bench-" + std::to_string(::getpid()) + ".wav");
  const auto header = boomforge::WaveHeader(dataBytes / 2);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  fs::resize_file(path, header.size() + static_cast<std::uintmax_t>(dataBytes));
  return path;
}

long PeakMemoryKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void BM_PlayLongWav(benchmark::State& bench, std::uint32_t dataBytes) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path wav = SparseWav(dataBytes);
  boomforge::AudioOutput audio;
  if (!audio.Play(wav)) bench.SkipWithError(audio.LastError().c_str());
  audio.Stop();
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = PeakMemoryKib();
  for (auto _ : bench) {
    if (!audio.Play(wav)) bench.SkipWithError(audio.LastError().c_str());
    bench.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it play a little
    audio.Stop();
    bench.ResumeTiming();
  }
  bench.counters["peak_MiB"] = static_cast<double>(PeakMemoryKib() - before) / 1024.0;
  fs::remove(wav);
}

BENCHMARK_CAPTURE(BM_PlayLongWav, one_GiB, 1u << 30)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PlayLongWav, longest_4_GiB, 0xFFFFFFF0u)->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
