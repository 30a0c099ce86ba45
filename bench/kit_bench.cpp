// SPDX-License-Identifier: MIT
// Whole kit runs through the generation plan, wall time per run.

#include <benchmark/benchmark.h>

#include <algorithm>


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch_dir.h"
#include "kits/generation.h"
#include "kits/render_queue.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "model/sound_file.h"
#include "synth/mersenne_twister.h"
#include "synth/render.h"
#include "tests/kits/varied_kit.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

using bench::ScratchDir;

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

// Renders the 256 sounds Sound0.bf .. Sound255.bf of kit afresh on every
// iteration with the given jobs, reports audio seconds per second, then
// removes the kit.
void RenderKit256(benchmark::State& bench, const fs::path& kit, int jobs) {
  for (auto _ : bench) {
    SoundParameters p;
    EnvelopeTable e;
    SetStartupEnvelopes(e);
    EngineState engine;
    const GenerationSummary s = GenerateKitWavs(kit, p, e, engine, {}, true, jobs);
    if (s.rendered != 256 || s.failed != 0) bench.SkipWithError("kit did not render");
  }
  double seconds = 0;
  for (int i = 0; i < 256; ++i) {
    const auto bytes = fs::file_size(kit / ("Sound" + std::to_string(i) + ".wav"));
    seconds += static_cast<double>(bytes - 44) / 2 / 44100;
  }
  bench.counters["realtime"] =
      benchmark::Counter(seconds * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
  fs::remove_all(kit);
}

// 1, 2, 4, 8 and every core; wall time, with the CPU time of all threads beside it.
void OnThreadCounts(benchmark::internal::Benchmark* b) {
  for (const int jobs : {1, 2, 4, 8, DefaultJobs()}) b->Arg(jobs);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

// 256 varied sounds written again (force) on the given number of threads.
void BM_Kit256VariedSounds(benchmark::State& bench) {
  const int jobs = static_cast<int>(bench.range(0));
  const fs::path kit = ScratchDir("varied" + std::to_string(jobs));
  for (int i = 0; i < 256; ++i) WriteVariedSound(kit / ("Sound" + std::to_string(i) + ".bf"), i);
  RenderKit256(bench, kit, jobs);
}
BENCHMARK(BM_Kit256VariedSounds)->Apply(OnThreadCounts);

// The factory sounds, over and over, to 256: drums of the lengths users make.
void BM_Kit256FactorySounds(benchmark::State& bench) {
  const int jobs = static_cast<int>(bench.range(0));
  const fs::path kit = ScratchDir("factory" + std::to_string(jobs));
  std::vector<fs::path> factory;
  for (const auto& dir : fs::directory_iterator(fs::path(BOOMFORGE_SOURCE_DIR) / "data" / "kits")) {
    if (!dir.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(dir.path())) {
      if (file.path().extension() == ".bf") factory.push_back(file.path());
    }
  }
  std::sort(factory.begin(), factory.end());
  for (size_t i = 0; i < 256 && !factory.empty(); ++i) {
    fs::copy_file(factory[i % factory.size()], kit / ("Sound" + std::to_string(i) + ".bf"));
  }
  RenderKit256(bench, kit, jobs);
}
BENCHMARK(BM_Kit256FactorySounds)->Apply(OnThreadCounts);

// The part of a threaded run that stays in turn: preparing each sound of the
// 256 and moving the generator past its draws (loads excluded).
void BM_Kit256PreparesAndSkips(benchmark::State& bench) {
  const fs::path kit = ScratchDir("prepare");
  std::vector<SoundParameters> sounds(256);
  std::vector<EnvelopeTable> tables(256);
  for (int i = 0; i < 256; ++i) {
    const fs::path file = kit / ("Sound" + std::to_string(i) + ".bf");
    WriteVariedSound(file, i);
    SetStartupEnvelopes(tables[static_cast<size_t>(i)]);
    ReadSoundFile(file.string(), sounds[static_cast<size_t>(i)], tables[static_cast<size_t>(i)]);
  }
  uint64_t draws = 0;
  for (auto _ : bench) {
    EngineState engine;
    for (size_t i = 0; i < 256; ++i) {
      SoundParameters p = sounds[i];
      draws += PrepareRender(p, tables[i], engine).draws();
    }
  }
  bench.counters["draws"] =
      benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kAvgIterations);
  fs::remove_all(kit);
}
BENCHMARK(BM_Kit256PreparesAndSkips)->Unit(benchmark::kMillisecond);

// The other part that stays in turn: loading each sound of the 256 over the one before.
void BM_Kit256Loads(benchmark::State& bench) {
  const fs::path kit = ScratchDir("loads");
  for (int i = 0; i < 256; ++i) WriteVariedSound(kit / ("Sound" + std::to_string(i) + ".bf"), i);
  for (auto _ : bench) {
    SoundParameters p;
    EnvelopeTable e;
    SetStartupEnvelopes(e);
    for (int i = 0; i < 256; ++i) {
      ReadSoundFile((kit / ("Sound" + std::to_string(i) + ".bf")).string(), p, e);
    }
  }
  fs::remove_all(kit);
}
BENCHMARK(BM_Kit256Loads)->Unit(benchmark::kMillisecond);

// The linear skip, per number skipped.
void BM_GeneratorDiscard(benchmark::State& bench) {
  MersenneTwister random;
  for (auto _ : bench) random.Discard(1000000);
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * 1000000);
}
BENCHMARK(BM_GeneratorDiscard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
