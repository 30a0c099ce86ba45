// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "fit/candidate_render.h"
#include "fit/distance.h"
#include "fit/evaluator.h"
#include "fit/fit.h"
#include "fit/pitch_track.h"
#include "fit/sound_encoding.h"

namespace boomforge {

// The screen's first step of every variable, in [0, 1] units.
inline constexpr double kScreenStep = 0.15;
// The apart runs' stream is seeded with the fit's seed, these bits flipped.
inline constexpr uint64_t kApartStream = 0x9e3779b97f4a7c15ULL;

// One local search (NLopt's subplex) of one structure from one start. Runs are independent of each
// other, so that they can run side by side and each gives the same result on any thread.
struct Run {
  SoundEncoding encoding;
  std::vector<double> x;      // the start, then the best point found
  double step = kScreenStep;  // first step of every variable, in [0, 1] units
  long long evaluations = 0;  // how many candidates the run may measure
  long long used = 0;         // how many it measured
  double best = Evaluator::kFailedRender;
  // Measured by the samples' squared difference instead of D: smooth where D, close to a sound
  // rendered from such values, is a narrow pit in a plain (16-bit rounding makes any other sound's
  // quiet parts differ), so that it leads to the tone's exact phase, sweep and level.
  const std::vector<float>* wave = nullptr;
  // Draws its first steps from a stream of its own, so that it changes no other run's draws.
  bool apart = false;
};

// Squared difference of x from the target, over the longer of the two, relative to the target's energy.
double WaveformError(const std::vector<float>& target, const std::vector<float>& x);

// A run from the encoded sound itself; a fine run encodes every envelope point of from.
Run MakeRun(SoundEncoding encoding, double step);
Run FineRun(const Candidate& from, double timeLimit, double longestGap, double step);

// The sounds one discrete choice away: a section on or off, another wave, method, tracking or
// filter routing, and for the distortion each reduction of bits and of rate. The continuous search
// never changes these; the starts give only a few of their combinations.
std::vector<Candidate> DiscreteNeighbours(const Candidate& c);

// The fit's searches over one evaluator: the side-by-side runs, the discrete probe and the polish. It
// keeps the best sound measured with D in result, and the candidates its runs spent.
class Search {
 public:
  Search(Evaluator& evaluator, const FitOptions& options, FitResult& result)
      : evaluator_(evaluator),
        options_(options),
        result_(result),
        jobs_(JobCount(options.jobs)),
        random_(options.seed),
        apartRandom_(options.seed ^ kApartStream) {}

  bool Cancelled() const { return options_.cancel != nullptr && options_.cancel->load(); }

  // Runs every run to its number of evaluations, as many at once as there are threads. Each measures
  // against target with the search's distance; d is D's own spectra, for the progress. The distance
  // of each run's best sound against d, in the runs' order (none where cancelled).
  std::vector<double> RunAll(std::vector<Run>& runs, const Spectra& target, const Spectra& d);

  void Offer(double distance, const Candidate& c);

  long long Spent() const { return spent_; }

  // A low tone's sweep and phase read cycle by cycle, which the probe tries on any sound with the tone.
  void SetToneRead(const ToneSweep& sweep, double phase) { toneRead_.emplace(sweep, phase); }

  // c with its tone's sweep and phase as read cycle by cycle; none without such a read or a tone.
  std::optional<Candidate> WithToneRead(const Candidate& c) const;

  // c, or the best of its discrete neighbours where that is nearer target, rounds times over.
  Candidate Probe(Candidate c, const Spectra& target, int rounds);

  // A pattern search on the saved values themselves: every variable one step up and one down, side
  // by side; the best move, or all good moves together, taken; steps grow where they help and shrink
  // to the smallest where they do not. D is steep close to the target, where the continuous search
  // sees only the plateaus of rounded values. Ends after evaluations, or where no smallest step helps.
  void Polish(const SoundEncoding& encoding, const Spectra& target, long long evaluations);

  // A pattern search of c's frequencies alone, on the saved hundredths of a hertz: every frequency of
  // a section that is on a step up and one down, side by side; the best move taken, the step halved
  // where none helps, from 64 hundredths down to one, and from the first step again while
  // the last steps moved. D is narrow in the frequencies of a sound Boomforge rendered, narrower than
  // the polish's smallest step of a high frequency. Ends after evaluations.
  void TuneFrequencies(const Candidate& c, const Spectra& target, long long evaluations);

 private:
  struct Objective {
    Search* search;
    Run* run;
    const Spectra* target;
    CandidateRenderer* renderer;
    DistanceMeter* meter;
    std::vector<float> samples;
  };

  // c with its band section (off, or -1 for none) switched on as read from where the target stands
  // above c: its centre, width, level and envelope. Empty where there is no such band to read.
  std::optional<Candidate> ReadBand(const Candidate& c, int section, const Spectra& target);

  static double Cost(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data);

  void RunOne(Run& run, const Spectra& target, CandidateRenderer& renderer, DistanceMeter& meter);

  // The best sound of each run, measured with D, as results, in the runs' order; their distances.
  std::vector<double> OfferBestOf(const std::vector<Run>& runs, const Spectra& d);

  // The best distance so far, from any thread; only improvements are reported.
  void Progress(double distance);

  Evaluator& evaluator_;
  const FitOptions& options_;
  FitResult& result_;
  int jobs_;
  long long spent_ = 0;
  std::mt19937_64 random_;
  std::mt19937_64 apartRandom_;  // the apart runs' draws
  std::mutex progressMutex_;
  double reported_ = 1e300;
  std::optional<std::pair<ToneSweep, double>> toneRead_;
};

}  // namespace boomforge
