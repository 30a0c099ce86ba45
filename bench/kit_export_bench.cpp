// SPDX-License-Identifier: MIT
// Writing a whole kit as each export format, the way a user exports: the
// factory kits' 45 sounds, rendered once beforehand, into one kit.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/scratch_dir.h"
#include "kits/generation.h"
#include "kits/kit_export.h"
#include "model/envelope.h"
#include "synth/render.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

// A scratch folder removed when the benchmark ends.
struct ScratchKit {
  // As a member initialiser this runs before the constructor body, so the folder exists and is
  // empty when the copying begins.
  fs::path dir = bench::ScratchDir("export");
  ScratchKit() {
    fs::create_directories(dir / "ALL");
    for (const char* name : {"analog", "punch", "percfx"}) {
      for (const auto& item :
           fs::directory_iterator(fs::path(BOOMFORGE_SOURCE_DIR) / "data/kits" / name)) {
        // The three kits land in one folder, so each file name gets its kit's name in front:
        // copy_file throws when the target already exists.
        fs::copy_file(item.path(),
                      dir / "ALL" / (std::string(name) + "_" + item.path().filename().string()));
      }
    }
    SoundParameters p;
    EnvelopeTable envelopes;
    SetStartupEnvelopes(envelopes);
    EngineState state;
    GenerateKitWavs(dir / "ALL", p, envelopes, state, {});
  }
  ~ScratchKit() {
    // With an error_code, remove_all reports failure without throwing, which would end the program
    // from a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The first call builds the kit, and later calls from any benchmark reuse it. The static object
// lives until the program exits, then removes the folder.
fs::path FactoryKit() {
  static const ScratchKit kit;
  return kit.dir / "ALL";
}

// Planning happens once, ahead of the loop, so the timing covers WriteKitExport alone.
void Export(benchmark::State& state, ExportFormat format) {
  std::string error;
  const auto kit = PlanKitNotes(FactoryKit(), {}, error);
  if (!kit) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The output goes beside "ALL", not into it, so exports never join the folder being planned and
  // still vanish with the scratch folder.
  const fs::path out = FactoryKit().parent_path() / ("out" + std::string(ExportExtension(format)));
  for (auto _ : state) {
    const ExportResult result = WriteKitExport(*kit, format, out, true);
    if (!result.ok) state.SkipWithError(result.error.c_str());
  }
  state.counters["sounds"] = static_cast<double>(kit->sounds.size());
}

void BM_ExportSfz(benchmark::State& state) { Export(state, ExportFormat::Sfz); }
void BM_ExportSf2(benchmark::State& state) { Export(state, ExportFormat::Sf2); }
void BM_ExportHydrogen(benchmark::State& state) { Export(state, ExportFormat::Hydrogen); }
void BM_PlanKitNotes(benchmark::State& state) {
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(PlanKitNotes(FactoryKit(), {}, error));
}

BENCHMARK(BM_ExportSfz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportSf2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportHydrogen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlanKitNotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
