// SPDX-License-Identifier: MIT
// Whole kit runs through the generation plan, wall time per run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/every_section.h"
#include "bench/scratch_dir.h"
#include "kits/generation.h"
#include "kits/kit_directory.h"
#include "kits/render_queue.h"
#include "kits/worker_pool.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "model/sound_file.h"
#include "platform/atomic_file.h"
#include "synth/block_math.h"
#include "synth/engine_constants.h"
#include "synth/mersenne_twister.h"
#include "synth/render.h"
#include "synth/wav_writer.h"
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

// One listing of a 256-sound kit with every WAV present, as each kit run begins.
void BM_ListKit256(benchmark::State& bench) {
  const fs::path kit = ShortSoundKit("listing", 256, true);
  for (auto _ : bench) {
    const KitListing listing = ListKit(kit);
    if (listing.entries.size() != 256) bench.SkipWithError("kit was not listed");
  }
  fs::remove_all(kit);
}
BENCHMARK(BM_ListKit256)->Unit(benchmark::kMicrosecond);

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

// The WAVs of Sound0.bf .. Sound255.bf (or as many as given), outside the time.
void RemoveWavs256(benchmark::State& bench, const fs::path& kit, const std::string& stem,
                   int sounds = 256) {
  bench.PauseTiming();
  for (int i = 0; i < sounds; ++i) fs::remove(kit / (stem + std::to_string(i) + ".wav"));
  bench.ResumeTiming();
}

// The worker threads a kit run finds: parked by the iteration before (a
// window's second run, and every run of a command line after its first), or
// none, so that each iteration creates its threads as a process's first run does.
enum class Threads { kParked, kFresh };

// Renders the 256 sounds Sound0.bf .. Sound255.bf of kit (or as many as
// given) afresh on every iteration with the given jobs, reports audio
// seconds per second, then removes the kit. The WAVs are written again over
// those of the iteration before, or with newWavs where none is left (the
// common run: a kit's missing WAVs).
void RenderKit256(benchmark::State& bench, const fs::path& kit, int jobs, bool newWavs = false,
                  int sounds = 256, Threads threads = Threads::kParked) {
  for (auto _ : bench) {
    if (newWavs) RemoveWavs256(bench, kit, "Sound", sounds);
    if (threads == Threads::kFresh) {
      bench.PauseTiming();
      EndParkedThreads();
      bench.ResumeTiming();
    }
    SoundParameters p;
    EnvelopeTable e;
    SetStartupEnvelopes(e);
    EngineState engine;
    const GenerationSummary s = GenerateKitWavs(kit, p, e, engine, {}, !newWavs, jobs);
    if (s.rendered != sounds || s.failed != 0) bench.SkipWithError("kit did not render");
  }
  double seconds = 0;
  for (int i = 0; i < sounds; ++i) {
    const auto bytes = fs::file_size(kit / ("Sound" + std::to_string(i) + ".wav"));
    seconds += static_cast<double>(bytes - 44) / 2 / 44100;
  }
  bench.counters["realtime"] =
      benchmark::Counter(seconds * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
  fs::remove_all(kit);
}

std::vector<int> ThreadCounts() {
  std::vector<int> counts = {1, 2, 4, 8, DefaultJobs(), CoresAllowed() - 1, CoresAllowed()};
  counts.erase(std::remove(counts.begin(), counts.end(), 0), counts.end());
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

// 1, 2, 4, 8, every core, every core allowed, and all of those but one (a core
// left for the submitting thread); wall time, with the CPU time of all threads
// beside it.
void OnThreadCounts(benchmark::internal::Benchmark* b) {
  for (const int jobs : ThreadCounts()) b->Arg(jobs);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

// 256 varied sounds, Sound0.bf .. Sound255.bf.
fs::path VariedKit256(const std::string& name) {
  const fs::path kit = ScratchDir(name);
  for (int i = 0; i < 256; ++i) WriteVariedSound(kit / ("Sound" + std::to_string(i) + ".bf"), i);
  return kit;
}

// The factory sounds (or the first kinds of them), over and over, to 256 (or
// as many as given): drums of the lengths users make.
fs::path FactoryKit256(const std::string& name, size_t sounds = 256, size_t kinds = SIZE_MAX) {
  const fs::path kit = ScratchDir(name);
  std::vector<fs::path> factory;
  for (const auto& dir : fs::directory_iterator(fs::path(BOOMFORGE_SOURCE_DIR) / "data" / "kits")) {
    if (!dir.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(dir.path())) {
      if (file.path().extension() == ".bf") factory.push_back(file.path());
    }
  }
  std::sort(factory.begin(), factory.end());
  if (factory.size() > kinds) factory.resize(kinds);
  for (size_t i = 0; i < sounds && !factory.empty(); ++i) {
    fs::copy_file(factory[i % factory.size()], kit / ("Sound" + std::to_string(i) + ".bf"));
  }
  return kit;
}

// 256 varied sounds written again (force) on the given number of threads.
void BM_Kit256VariedSounds(benchmark::State& bench) {
  const int jobs = static_cast<int>(bench.range(0));
  RenderKit256(bench, VariedKit256("varied" + std::to_string(jobs)), jobs);
}
BENCHMARK(BM_Kit256VariedSounds)->Apply(OnThreadCounts);

void BM_Kit256FactorySounds(benchmark::State& bench) {
  const int jobs = static_cast<int>(bench.range(0));
  RenderKit256(bench, FactoryKit256("factory" + std::to_string(jobs)), jobs);
}
BENCHMARK(BM_Kit256FactorySounds)->Apply(OnThreadCounts);

void BM_Kit256FactorySoundsNewWavs(benchmark::State& bench) {
  const int jobs = static_cast<int>(bench.range(0));
  RenderKit256(bench, FactoryKit256("factory-new" + std::to_string(jobs)), jobs, true);
}
BENCHMARK(BM_Kit256FactorySoundsNewWavs)->Apply(OnThreadCounts);

// As Kit256FactorySounds, each run creating its threads afresh.
void BM_Kit256FactorySoundsFreshThreads(benchmark::State& bench) {
  const int jobs = static_cast<int>(bench.range(0));
  RenderKit256(bench, FactoryKit256("factory-fresh" + std::to_string(jobs)), jobs, false, 256,
               Threads::kFresh);
}
BENCHMARK(BM_Kit256FactorySoundsFreshThreads)->Apply(OnThreadCounts);

// The first 17 factory sounds once per thread, WAVs replaced: as the 256-sound
// kit on 15 threads, at any thread count, a thread renders about 17 sounds in
// the run, so that its first batch of WAVs fills near the end. The same work
// on each thread.
void BM_Kit17FactorySoundsPerThread(benchmark::State& bench) {
  const int jobs = static_cast<int>(bench.range(0));
  const int sounds = 17 * jobs;
  const fs::path kit =
      FactoryKit256("factory-17-" + std::to_string(jobs), static_cast<size_t>(sounds), 17);
  RenderKit256(bench, kit, jobs, false, sounds);
}
BENCHMARK(BM_Kit17FactorySoundsPerThread)->Apply(OnThreadCounts);

// What the machine gives: the same renders as a kit run, and plain arithmetic
// of the renderer's kind, each on N threads with nothing else to do. Their
// speed-up 1 -> N beside a kit run's shows what the run itself loses.

// Threads kept for a whole benchmark, so that no round pays for starting
// them: each round runs work(t) once on every thread t, the calling one as 0.
class Crew {
 public:
  Crew(int threads, std::function<void(int)> work)
      : work_(std::move(work)), start_(threads), end_(threads) {
    for (int t = 1; t < threads; ++t) {
      workers_.emplace_back([this, t] {
        for (;;) {
          start_.arrive_and_wait();
          if (stopping_.load()) return;
          work_(t);
          end_.arrive_and_wait();
        }
      });
    }
  }
  ~Crew() {
    stopping_.store(true);
    start_.arrive_and_wait();
    for (std::thread& worker : workers_) worker.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  void Round() {
    start_.arrive_and_wait();
    work_(0);
    end_.arrive_and_wait();
  }

 private:
  std::function<void(int)> work_;
  std::barrier<> start_;
  std::barrier<> end_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

// One thread's own memory, on cache lines of its own.
struct alignas(64) ThreadMemory {
  RenderScratch scratch;
  std::vector<int16_t> samples;
};

// The sounds of a kit, each as a kit run loads it: in list order, over the
// sound before it as that sound's render left it.
struct LoadedKit {
  std::vector<SoundParameters> sounds;
  std::vector<EnvelopeTable> envelopes;
};

LoadedKit LoadInListOrder(const fs::path& kit) {
  LoadedKit loaded;
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  EngineState engine;
  for (const KitEntry& entry : ListKit(kit).entries) {
    if (entry.wavOnly) continue;
    if (ReadSoundFile((kit / entry.soundFile).string(), p, e) != SoundFileStatus::Loaded) continue;
    loaded.sounds.push_back(p);
    loaded.envelopes.push_back(e);
    PrepareRender(p, e, engine);  // rewrites p, as the render does before the next load
  }
  return loaded;
}

// The kit's renders into memory on the given threads, longest first as the
// kit run's queue takes them; loads and preparation stay out of the time.
void RenderInMemory(benchmark::State& bench, const fs::path& kit, int threads) {
  const LoadedKit loaded = LoadInListOrder(kit);
  fs::remove_all(kit);
  const size_t n = loaded.sounds.size();
  std::vector<RenderJob> jobs(n);
  std::vector<size_t> order(n);
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0};
  std::vector<ThreadMemory> memory(static_cast<size_t>(threads));
  Crew crew(threads, [&](int t) {
    ThreadMemory& own = memory[static_cast<size_t>(t)];
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
      if (!RunRenderInMemory(jobs[order[i]], own.samples, own.scratch).ok) failed.fetch_add(1);
    }
  });
  int64_t samples = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    EngineState engine;
    samples = 0;
    for (size_t i = 0; i < n; ++i) {
      SoundParameters p = loaded.sounds[i];
      jobs[i] = PrepareRender(p, loaded.envelopes[i], engine);
      samples += jobs[i].samples();
      order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return jobs[a].samples() > jobs[b].samples(); });
    next.store(0);
    bench.ResumeTiming();
    crew.Round();
  }
  if (failed.load() != 0 || n != 256) bench.SkipWithError("kit did not render");
  bench.counters["realtime"] = benchmark::Counter(
      static_cast<double>(samples) / 44100 * static_cast<double>(bench.iterations()),
      benchmark::Counter::kIsRate);
}

void BM_Kit256VariedSoundsInMemory(benchmark::State& bench) {
  const int threads = static_cast<int>(bench.range(0));
  RenderInMemory(bench, VariedKit256("varied-memory" + std::to_string(threads)), threads);
}
BENCHMARK(BM_Kit256VariedSoundsInMemory)->Apply(OnThreadCounts);

void BM_Kit256FactorySoundsInMemory(benchmark::State& bench) {
  const int threads = static_cast<int>(bench.range(0));
  RenderInMemory(bench, FactoryKit256("factory-memory" + std::to_string(threads)), threads);
}
BENCHMARK(BM_Kit256FactorySoundsInMemory)->Apply(OnThreadCounts);

// The kit run's files alone: the same 256 WAVs, rendered beforehand, written
// again through the WAV writer on the given threads (as the kit run writes
// them: in batches, the folder's fsync left to one call at the end), over
// those of the iteration before or, with newWavs, where none is left.
void WriteRenderedWavs(benchmark::State& bench, const fs::path& kit, int threads, bool newWavs = false) {
  const LoadedKit loaded = LoadInListOrder(kit);
  const size_t n = loaded.sounds.size();
  std::vector<std::vector<int16_t>> rendered(n);
  std::vector<std::string> paths(n);
  {
    EngineState engine;
    RenderScratch scratch;
    for (size_t i = 0; i < n; ++i) {
      SoundParameters p = loaded.sounds[i];
      RenderJob job = PrepareRender(p, loaded.envelopes[i], engine);
      RunRenderInMemory(job, rendered[i], scratch);
      paths[i] = (kit / ("Wav" + std::to_string(i) + ".wav")).string();
    }
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rendered[a].size() > rendered[b].size(); });
  struct alignas(64) Buffer {
    std::vector<uint8_t> bytes;
  };
  std::vector<Buffer> buffers(static_cast<size_t>(threads));
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0};
  Crew crew(threads, [&](int t) {
    const DeferDirectorySync deferred;
    AtomicFileBatch batch;
    const auto commit = [&] {
      for (const std::string& error : batch.Commit()) {
        if (!error.empty()) failed.fetch_add(1);
      }
    };
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
      const std::vector<int16_t>& samples = rendered[order[i]];
      WavWriter writer(paths[order[i]], buffers[static_cast<size_t>(t)].bytes,
                       newWavs ? AtomicFile::kAbsent : AtomicFile::kMayExist);
      bool ok = writer.WriteHeader(static_cast<uint32_t>(samples.size()));
      for (size_t at = 0; ok && at < samples.size(); at += kBlockLength) {
        ok = writer.WriteBlock(samples.data() + at, std::min(kBlockLength, samples.size() - at));
      }
      if (!ok || !writer.Finish(batch)) failed.fetch_add(1);
      if (batch.Full()) commit();
    }
    commit();
  });
  for (auto _ : bench) {
    if (newWavs) RemoveWavs256(bench, kit, "Wav");
    next.store(0);
    crew.Round();
    SyncDirectory(kit.string());
  }
  if (failed.load() != 0 || n != 256) bench.SkipWithError("a WAV was not written");
  fs::remove_all(kit);
}

void BM_Kit256FactoryWavWritesOnly(benchmark::State& bench) {
  const int threads = static_cast<int>(bench.range(0));
  WriteRenderedWavs(bench, FactoryKit256("factory-writes" + std::to_string(threads)), threads);
}
BENCHMARK(BM_Kit256FactoryWavWritesOnly)->Apply(OnThreadCounts);

void BM_Kit256FactoryNewWavWritesOnly(benchmark::State& bench) {
  const int threads = static_cast<int>(bench.range(0));
  WriteRenderedWavs(bench, FactoryKit256("factory-new-writes" + std::to_string(threads)), threads, true);
}
BENCHMARK(BM_Kit256FactoryNewWavWritesOnly)->Apply(OnThreadCounts);

// Every thread renders the every-section sound (two seconds) into its own
// memory, from its own engine state: renders with nothing shared at all.
void BM_EverySectionSoundOnEachThread(benchmark::State& bench) {
  const int threads = static_cast<int>(bench.range(0));
  SoundParameters sound;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  bench::SetUpEverySection(sound, envelopes);
  std::vector<ThreadMemory> memory(static_cast<size_t>(threads));
  std::atomic<int> failed{0};
  Crew crew(threads, [&](int t) {
    ThreadMemory& own = memory[static_cast<size_t>(t)];
    SoundParameters p = sound;
    EngineState engine;
    RenderJob job = PrepareRender(p, envelopes, engine);
    if (!RunRenderInMemory(job, own.samples, own.scratch).ok) failed.fetch_add(1);
  });
  for (auto _ : bench) crew.Round();
  if (failed.load() != 0) bench.SkipWithError("the sound did not render");
  bench.counters["realtime"] = benchmark::Counter(
      static_cast<double>(memory[0].samples.size()) / 44100 * threads *
          static_cast<double>(bench.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EverySectionSoundOnEachThread)->Apply(OnThreadCounts);

// Every thread runs the tone's oscillator kernel (phases, then sin of a
// block, vectorised for the machine) on its own block: no memory beyond its
// first-level cache, nothing shared.
void BM_SinKernelOnEachThread(benchmark::State& bench) {
  const int threads = static_cast<int>(bench.range(0));
  constexpr int kBlocks = 2000;
  constexpr size_t kSize = 1200;
  std::atomic<double> sink{0};
  Crew crew(threads, [&](int t) {
    alignas(64) double phases[kSize];
    alignas(64) double sines[kSize];
    double phase = 0.25 * t;
    const double step = 0.0731;
    double sum = 0;
    for (int block = 0; block < kBlocks; ++block) {
      for (size_t j = 0; j < kSize; ++j) phases[j] = phase + static_cast<double>(j) * step;
      phase = std::fmod(phase + static_cast<double>(kSize) * step, 6.283185307179586);
      SinBlock(phases, sines, kSize);
      sum += sines[block % kSize];
    }
    sink.store(sum, std::memory_order_relaxed);
  });
  for (auto _ : bench) crew.Round();
  benchmark::DoNotOptimize(sink.load());
  bench.counters["sines"] = benchmark::Counter(
      static_cast<double>(kBlocks) * kSize * threads * static_cast<double>(bench.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SinKernelOnEachThread)->Apply(OnThreadCounts);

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
