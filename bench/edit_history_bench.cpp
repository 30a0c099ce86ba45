// SPDX-License-Identifier: MIT
// The cost of one undo step: the time of one Record into a full history, and
// the heap it keeps per step ("bytes_per_step", measured with mallinfo2).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <cstddef>
#include <string>

#include "model/edit_history.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace {

using namespace boomforge;

struct Sound {
  SoundParameters p;
  EnvelopeTable e;
};

// A sound as users keep them: a comment, every section on, envelopes of several points.
Sound Kept() {
  Sound s;
  s.p.comment = "Deep kick with a short click, for the low end of the kit";
  s.p.chkOn = {1, 1, 1, 1, 1, 1};
  s.p.txtTF1 = "C2";
  for (int i = 1; i <= kEnvelopeCount; ++i)
    ParseEnvelope(s.e, i, "0,100 400,80 2000,60 8000,30 20000,10 40000,0");
  return s;
}

// Two states one edit apart, as each kind of edit leaves them.
enum class Edit { kSlider, kSliderUnderLongComment, kEnvelopeGesture, kLoad };

std::array<Sound, 2> Pair(Edit edit) {
  std::array<Sound, 2> pair{Kept(), Kept()};
  switch (edit) {
    case Edit::kSlider: pair[1].p.sliLev[2] = 77; break;
    case Edit::kSliderUnderLongComment:
      pair[0].p.comment = pair[1].p.comment = std::string(32767, 'c');  // as long as the box takes
      pair[1].p.sliLev[2] = 77;
      break;
    case Edit::kEnvelopeGesture: pair[1].e.Row(kEnvNoise)[2] = {2100, 55}; break;
    case Edit::kLoad:
      pair[1].p.comment = "Another sound altogether, loaded from the kit";
      pair[1].p.sliLev = {90, 91, 92, 93, 94};
      pair[1].p.txtNF = "1200";
      for (int i = 1; i <= kEnvelopeCount; ++i)
        ParseEnvelope(pair[1].e, i, "0,90 300,70 2500,50 9000,20 30000,0");
      break;
  }
  return pair;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void RecordStep(benchmark::State& bench, Edit edit) {
  const std::array<Sound, 2> pair = Pair(edit);
  const std::string caption = "ROCK Kick - Thumpwright";

  // Heap kept per step: a history filled from empty to its limit.
  std::size_t bytesPerStep = 0;
  {
    const std::size_t before = HeapInUse();
    EditHistory history;
    history.Reset(pair[0].p, pair[0].e, caption);
    for (std::size_t i = 1; i <= kEditHistorySteps; ++i)
      history.Record(pair[i % 2].p, pair[i % 2].e, caption);
    bytesPerStep = (HeapInUse() - before) / kEditHistorySteps;
  }

  // Time: each Record is a real step into a full history, so the oldest is dropped too.
  EditHistory history;
  history.Reset(pair[0].p, pair[0].e, caption);
  for (std::size_t i = 1; i <= kEditHistorySteps; ++i)
    history.Record(pair[i % 2].p, pair[i % 2].e, caption);
  std::size_t i = kEditHistorySteps + 1;
  for (auto _ : bench) {
    const Sound& next = pair[i++ % 2];
    benchmark::DoNotOptimize(history.Record(next.p, next.e, caption));
  }
  bench.counters["bytes_per_step"] = static_cast<double>(bytesPerStep);
}

void BM_RecordSliderStep(benchmark::State& bench) { RecordStep(bench, Edit::kSlider); }
void BM_RecordSliderStepUnderLongComment(benchmark::State& bench) {
  RecordStep(bench, Edit::kSliderUnderLongComment);
}
void BM_RecordEnvelopeGesture(benchmark::State& bench) {
  RecordStep(bench, Edit::kEnvelopeGesture);
}
void BM_RecordLoad(benchmark::State& bench) { RecordStep(bench, Edit::kLoad); }

// A Record that finds nothing changed: what every commit of the window costs.
void BM_RecordUnchanged(benchmark::State& bench) {
  const Sound s = Kept();
  const std::string caption = "ROCK Kick - Thumpwright";
  EditHistory history;
  history.Reset(s.p, s.e, caption);
  for (auto _ : bench) benchmark::DoNotOptimize(history.Record(s.p, s.e, caption));
}

BENCHMARK(BM_RecordSliderStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordSliderStepUnderLongComment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordEnvelopeGesture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
