// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "fit/distance.h"
#include "model/envelope.h"

namespace boomforge {

// A noise band the target sounds and a candidate lacks, read from where the target's frames stand
// well above the candidate's: its centre, the span of the bins it fills, and its envelope.
struct BandRead {
  double hz = 0;                        // the excess's centre over the span
  double lowHz = 0, highHz = 0;         // where the excess, averaged over bins, falls to half its peak
  std::vector<double> excess;           // 1024-point bins' excess power, summed over frames
  std::vector<EnvelopePoint> envelope;  // from the 256-point frames' excess in the span
};

// Empty where the target nowhere stands well above the candidate. Where the span's excess holds less
// than minShare of the target's power, the span is where the target's log magnitude stands highest
// above the candidate's instead, as D sees it (passing over spans that hold more power than a quiet
// band), and empty where that is little. Both spectra must be taken with the same floor.
std::optional<BandRead> ReadMissingBand(const Spectra& target, const Spectra& candidate, double minShare);

// The 1024-point bins' power of s summed over its frames (as excess above, against silence).
std::vector<double> BinPower(const Spectra& s);

// How well scale * shape (1024-point bins' power) matches the read's excess near its span.
struct ShapeMatch {
  double error = 1;  // the relative squared error of the least-squares fit
  double scale = 0;
  double hz = 0;     // the shape's own centre over the read's span, as the read's is taken
};
ShapeMatch MatchShape(const BandRead& read, const std::vector<double>& shape);

}  // namespace boomforge
