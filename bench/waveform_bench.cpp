// SPDX-License-Identifier: MIT
// What the Waveform window costs after a 2-second render: reading the WAV, the
// analysis, and the repaint of the whole window. Play waits for none of it,
// but it must stay well inside a frame or two (20 ms).

#include <benchmark/benchmark.h>


#include <array>
#include <filesystem>
#include <string>

#include <QApplication>

#include "bench/scratch_dir.h"
#include "analysis/sound_analysis.h"
#include "analysis/wav_file.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/render.h"
#include "ui/waveform_window.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

// Two different 2-second sounds with every section on, so that each update is a new sound.
struct TwoRenders {
  TwoRenders() {
    dir = bench::ScratchDir("view");
    EngineState engine;
    for (int i = 0; i < 2; ++i) {
      SoundParameters p;
      EnvelopeTable e;
      SetStartupEnvelopes(e);
      p.chkOn = {1, 1, 1, 1, 1, 0};
      p.sliLev = {150, 90 - 30 * i, 120, 80, 80};
      p.sliNSlope = -40;
      p.comOMethod = 1;
      for (int k = 1; k <= 6; ++k) ParseEnvelope(e, k, "0,100 20000,60 60000,30 88200,0");
      wavs[static_cast<size_t>(i)] = dir / ("render" + std::to_string(i) + ".wav");
      ok = ok && RenderSound(p, e, engine, wavs[static_cast<size_t>(i)].string()).ok;
    }
  }
  ~TwoRenders() { fs::remove_all(dir); }

  fs::path dir;
  std::array<fs::path, 2> wavs;
  bool ok = true;
};

void BM_AnalyseTwoSecondRender(benchmark::State& bench) {
  const TwoRenders renders;
  if (!renders.ok) bench.SkipWithError("render failed");
  Analyser analyser;
  size_t i = 0;
  for (auto _ : bench) {
    WavReadResult read = ReadWavFile(renders.wavs[i++ % 2]);
    if (read.sound.samples.size() < 88200) bench.SkipWithError("not a 2-second sound");
    benchmark::DoNotOptimize(analyser.Analyse(std::move(read.sound)));
  }
}
BENCHMARK(BM_AnalyseTwoSecondRender)->Unit(benchmark::kMillisecond);

// Read, analyse and repaint the whole window at its usual size.
void BM_WaveformViewUpdateTwoSeconds(benchmark::State& bench) {
  const TwoRenders renders;
  if (!renders.ok) bench.SkipWithError("render failed");
  WaveformWindow window;
  window.resize(660, 600);
  window.show();
  QApplication::processEvents();
  size_t i = 0;
  for (auto _ : bench) {
    window.Follow(renders.wavs[i++ % 2], "render");
    QApplication::processEvents();  // the analysis runs from the event loop, as after Play
    window.repaint();               // into the window's backing store, as the screen gets it
  }
  bench.counters["device_px_ratio"] = window.devicePixelRatioF();
}
BENCHMARK(BM_WaveformViewUpdateTwoSeconds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
