// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "fit/distance.h"

namespace boomforge {

// The strongest low partial of a sound frame by frame, and the tone sweep that follows it best.
struct PitchPoint {
  double time = 0;    // sample at the frame's centre
  double hz = 0;
  double weight = 0;  // the peak's magnitude
};

std::vector<PitchPoint> TrackPitch(const Spectra& spectra);

struct ToneSweep {
  double f1 = 200, f2 = 120;
  int droop = 0;
};

// The tone's frequency at sample k, as the tone section sweeps it for a tone envelope ending at T.
double SweepFrequency(const ToneSweep& sweep, double T, double k);

// F1, F2 and Droop whose sweep is nearest the track (in log frequency), for a tone ending at T.
ToneSweep FitSweep(const std::vector<PitchPoint>& track, double T);

// A low tone read half cycle by half cycle from the zero crossings of the sound low-passed at cutoffHz
// (without delay): the frequency of each half cycle at its centre, weighted by its peak. Precise to a
// fraction of a hertz where the spectra's bins are tens of hertz wide. Empty when the crossings do
// not follow a tone.
std::vector<PitchPoint> TrackCycles(const std::vector<float>& x, double cutoffHz);

// The start phase in degrees (0 to 360) that puts the sweep's zero crossings where the first half
// cycles of the track of x begin.
double StartPhase(const std::vector<float>& x, const std::vector<PitchPoint>& cycles, const ToneSweep& sweep,
                  double T);

}  // namespace boomforge
