// SPDX-License-Identifier: MIT
// Whole kit runs through the generation plan, wall time per run.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kits/generation.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/render.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

fs::path ScratchDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("boomforge-kit-bench-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// n sounds of the shortest length, the tone alone.
fs::path ShortSoundKit(const std::string& name, int n, bool withWavs) {
  const fs::path kit = ScratchDir(name);
  for (int i = 0; i < n; ++i) {
    const std::string stem = "Sound" + std::to_string(i);
    std::ofstream(kit / (stem + ".bf"), std::ios::binary)
        << "[General]\nVersion=Boomforge v1.0\n[Tone]\nOn=1\nEnvelope=0,100 100,0\n";
    if (withWavs) std::ofstream(kit / (stem + ".wav"), std::ios::binary) << "RIFF";
  }
  return kit;
}

GenerationSummary RunKit(const fs::path& kit, bool force) {
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  EngineState engine;
  return GenerateKitWavs(kit, p, e, engine, {}, force);
}

// Every WAV exists: the run only lists the kit and renders nothing.
void BM_Kit1024SoundsAllWavsPresent(benchmark::State& bench) {
  const fs::path kit = ShortSoundKit("present", 1024, true);
  for (auto _ : bench) {
    const GenerationSummary s = RunKit(kit, false);
    if (s.rendered != 0 || s.soundEntries != 1024) bench.SkipWithError("kit was not left alone");
  }
  fs::remove_all(kit);
}
BENCHMARK(BM_Kit1024SoundsAllWavsPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

// No WAV exists: 1024 renders of 2400 samples each.
void BM_Kit1024SoundsAllWavsAbsent(benchmark::State& bench) {
  const fs::path kit = ShortSoundKit("absent", 1024, false);
  for (auto _ : bench) {
    bench.PauseTiming();
    for (int i = 0; i < 1024; ++i) fs::remove(kit / ("Sound" + std::to_string(i) + ".wav"));
    bench.ResumeTiming();
    const GenerationSummary s = RunKit(kit, false);
    if (s.rendered != 1024 || s.failed != 0) bench.SkipWithError("kit did not render");
  }
  fs::remove_all(kit);
}
BENCHMARK(BM_Kit1024SoundsAllWavsAbsent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
