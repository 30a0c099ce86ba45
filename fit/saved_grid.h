// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "fit/evaluator.h"

namespace boomforge {

// A sound file keeps integers, hundredths of a hertz and tenths of a degree, so a target that Boomforge
// rendered is one point of that grid, and only that point matches its 16-bit rounding, which fills the
// spectrum wherever the sound itself is quiet. The samples' squared difference leads there where the
// spectra cannot: it is smooth in every value, and it is nothing at the target's own values.
struct GridSearchResult {
  Candidate best;      // on the grid: it renders as it is saved
  double error = 0;    // squared sample difference, relative to the target's energy
  long long used = 0;  // candidates rendered
  bool overtonesRead = false;  // start's tone was read as overtones under the filter
};

// Searches near start, keeping its waves, methods and routing: its smooth values solved off the grid
// (Gauss-Newton on the samples), the tone alone tried where other sections sound beside it, a tone of
// steady pitch tried as overtones under the low-pass filter (a sine, then frequency modulation read
// from the strongest partial it leaves), a tone's Droop and F1 read from the first samples (through the
// master filter where that explains them clearly better), a lone tone's envelope read from its
// amplitude (these reads skipped where the solve reached the samples' rounding), envelope points that
// add nothing dropped, each section's Level (and the overtones' Param) tried with its envelopes scaled
// to match, then every saved value a grid step at a time. At most
// evaluations renders on jobs threads, or overtoneEvaluations where the overtones were read; the
// result does not depend on jobs. Nothing where start's samples are too far from the target's for the
// samples to lead (a noise, or a tone of another phase). Its renders are added to tally as they go.
std::optional<GridSearchResult> SearchSavedGrid(const Candidate& start, const std::vector<float>& target,
                                                long long evaluations, int jobs, const std::atomic<bool>* cancel,
                                                long long overtoneEvaluations = 0, BudgetTally* tally = nullptr);

}  // namespace boomforge
