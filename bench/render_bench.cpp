// SPDX-License-Identifier: MIT
// Render speed in seconds of audio per CPU second ("realtime" counter), the
// way a user renders: whole sounds written to WAV files.

#include <benchmark/benchmark.h>


#include <filesystem>
#include <string>

#include "bench/every_section.h"
#include "bench/scratch_dir.h"
#include "kits/generation.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/render.h"
#include "tests/kits/varied_kit.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

using bench::ScratchDir;
using bench::SetUpEverySection;

void RunRenders(benchmark::State& bench, const SoundParameters& sound, const EnvelopeTable& envelopes) {
  const fs::path dir = ScratchDir("render");
  const std::string path = (dir / "render.wav").string();
  EngineState engine;
  double seconds = 0;
  for (auto _ : bench) {
    SoundParameters p = sound;
    const RenderResult r = RenderSound(p, envelopes, engine, path);
    if (!r.ok) bench.SkipWithError(r.reason.c_str());
    seconds += static_cast<double>(fs::file_size(path) - 44) / 2 / 44100;
  }
  bench.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

void BM_StartupSound(benchmark::State& bench) {
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  RunRenders(bench, p, e);
}
BENCHMARK(BM_StartupSound)->Unit(benchmark::kMillisecond);

void BM_EverySectionTwoSeconds(benchmark::State& bench) {
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  SetUpEverySection(p, e);
  RunRenders(bench, p, e);
}
BENCHMARK(BM_EverySectionTwoSeconds)->Unit(benchmark::kMillisecond);

// As above, with the tone and both bands silent (gain exactly 0) for their
// first 40,000 samples: the waves are skipped there, the phases run on.
void BM_EverySectionDelayedToneAndBands(benchmark::State& bench) {
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  SetUpEverySection(p, e);
  for (int i : {1, 5, 6}) ParseEnvelope(e, i, "0,0 40000,0 40001,100 60000,30 86000,0");
  RunRenders(bench, p, e);
}
BENCHMARK(BM_EverySectionDelayedToneAndBands)->Unit(benchmark::kMillisecond);

// Every section on, band 1 at 7 kHz, range(0) seconds long: past about 23 s
// the band's phase leaves the fast sin/cos range.
void BM_EverySectionLong(benchmark::State& bench) {
  SoundParameters p;
  EnvelopeTable e;
  SetStartupEnvelopes(e);
  SetUpEverySection(p, e);
  p.txtNF = "7000";
  p.MasterLength = "1000";
  const std::string end = std::to_string(bench.range(0) * 4410);
  for (int i = 1; i <= 6; ++i) ParseEnvelope(e, i, "0,100 2000,60 6000,30 " + end + ",10");
  ParseEnvelope(e, 7, "0,100 1000,20 4000,90 " + end + ",40");
  RunRenders(bench, p, e);
}
BENCHMARK(BM_EverySectionLong)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 32 varied sounds, rendered by the generation plan; wall time per kit.
void BM_KitOf32Sounds(benchmark::State& bench) {
  const fs::path kit = ScratchDir("kit");
  for (int i = 0; i < 32; ++i) WriteVariedSound(kit / ("Sound" + std::to_string(i) + ".bf"), i);
  for (auto _ : bench) {
    SoundParameters p;
    EnvelopeTable e;
    SetStartupEnvelopes(e);
    EngineState engine;
    const GenerationSummary s = GenerateKitWavs(kit, p, e, engine, {}, true);
    if (s.rendered != 32 || s.failed != 0) bench.SkipWithError("kit did not render");
  }
  fs::remove_all(kit);
}
BENCHMARK(BM_KitOf32Sounds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
