// SPDX-License-Identifier: MIT
// Candidates measured per second on one core, the rate that bounds a fit: each candidate is one
// render on a fresh engine state plus its distance to the target.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"

namespace {

using namespace boomforge;

// Times the inner step of a fit: a target sound is loaded, rendered and analysed once, then
// another sound is rendered and compared with it on each iteration. Two further benchmarks time
// the render and the comparison separately, which shows how the cost divides between them. Sounds
// are read from the source tree before timing starts, so file access stays out of the results.
struct Sound {
  SoundParameters p;
  EnvelopeTable envelopes;
};

Sound Factory(const std::string& name) {
  Sound s;
  // Must come before the load: set afterwards, the startup envelopes would replace those read from
  // the file.
  SetStartupEnvelopes(s.envelopes);
  LoadSoundFile(std::string(BOOMFORGE_SOURCE_DIR) + "/data/kits/" + name, s.p, s.envelopes);
  return s;
}

// Target: the factory kick; candidate: another factory sound of about the same length.
void Candidates(benchmark::State& bench, const std::string& targetName, const std::string& candidateName) {
  CandidateRenderer renderer;
  DistanceMeter meter;
  std::vector<float> target;
  const Sound t = Factory(targetName);
  const Sound c = Factory(candidateName);
  if (!renderer.Render(t.p, t.envelopes, target)) bench.SkipWithError("target does not render");
  // Analysed once, ahead of the loop, so the rate covers the candidate's work alone.
  const Spectra spectra = meter.Analyse(target.data(), target.size());
  // Declared outside the loop so that iterations can reuse its storage.
  std::vector<float> samples;
  for (auto _ : bench) {
    if (!renderer.Render(c.p, c.envelopes, samples)) bench.SkipWithError("candidate does not render");
    benchmark::DoNotOptimize(meter.Distance(spectra, samples.data(), samples.size()));
  }
  // kIsRate divides the count by the elapsed time: 200 iterations in 0.5 s are reported as 400 per
  // second.
  bench.counters["candidates"] = benchmark::Counter(static_cast<double>(bench.iterations()),
                                                    benchmark::Counter::kIsRate);
  // Target length in seconds, to read the rate against: 22050 samples give 0.5.
  bench.counters["target_s"] = static_cast<double>(target.size()) / 44100;
}

void BM_CandidateShortHat(benchmark::State& bench) { Candidates(bench, "analog/hatcl.bf", "punch/hatcl.bf"); }
void BM_CandidateSnare(benchmark::State& bench) { Candidates(bench, "analog/snare.bf", "punch/snare.bf"); }
void BM_CandidateLongKick(benchmark::State& bench) { Candidates(bench, "analog/kicklong.bf", "analog/kick.bf"); }
void BM_CandidateCymbal(benchmark::State& bench) { Candidates(bench, "analog/cymbal.bf", "punch/crash.bf"); }

// Renders the target of BM_CandidateSnare, not its candidate, so the two times do not subtract
// exactly.
void BM_RenderOnly(benchmark::State& bench) {
  CandidateRenderer renderer;
  const Sound c = Factory("analog/snare.bf");
  std::vector<float> samples;
  for (auto _ : bench) renderer.Render(c.p, c.envelopes, samples);
  bench.counters["renders"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

// Measures a sound against its own spectra, with the render and the analysis done before timing
// starts.
void BM_DistanceOnly(benchmark::State& bench) {
  CandidateRenderer renderer;
  DistanceMeter meter;
  const Sound c = Factory("analog/snare.bf");
  std::vector<float> samples;
  renderer.Render(c.p, c.envelopes, samples);
  const Spectra spectra = meter.Analyse(samples.data(), samples.size());
  for (auto _ : bench) benchmark::DoNotOptimize(meter.Distance(spectra, samples.data(), samples.size()));
  bench.counters["distances"] =
      benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

// The unit applies to the reported times; the rate counters stay per second.
BENCHMARK(BM_CandidateShortHat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CandidateSnare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CandidateLongKick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CandidateCymbal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistanceOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
