// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {

struct FitOptions {
  // The budget: work sized so that a 2-core machine needs about this long. It is a number of
  // candidates, fixed before the search starts, so the result never depends on timing.
  double seconds = 40;
  uint64_t seed = 1;
  int jobs = 0;  // threads; 0: every core
  // Start from this sound instead of the analysis of the target.
  std::optional<std::pair<SoundParameters, EnvelopeTable>> from;
  // The best distance so far, each time it improves.
  std::function<void(double best)> progress;
  // The share of the work done so far, in [0, 1], every half percent or so, never less than the
  // last; from any of the fit's threads.
  std::function<void(double done)> advance;
  // Set from another thread to stop early; the best sound found so far is the result.
  const std::atomic<bool>* cancel = nullptr;
};

struct FitResult {
  SoundParameters p;
  EnvelopeTable envelopes;
  double distance = 0;        // D(fit, target)
  double presetDistance = 0;  // D(best preset, target)
  std::string presetName;     // "analog/kick.bf", or "start-up sound"
  long long candidates = 0;   // candidates measured
  bool cancelled = false;
};

// The number of candidates a budget of seconds allows for a target of length samples.
long long CandidateBudget(double seconds, size_t length);

// Searches a sound whose render is near target (mono 44.1 kHz in [-1, 1)).
FitResult FitSound(const std::vector<float>& target, const FitOptions& options);

// The nearest of the start-up sound and the factory sounds (renders on fresh engine states).
struct PresetChoice {
  SoundParameters p;
  EnvelopeTable envelopes;
  double distance = 0;
  std::string name;
};
std::vector<PresetChoice> RankPresets(const std::vector<float>& target, int jobs);

}  // namespace boomforge

namespace boomforge {

// The comment a fitted sound carries: the target's file name and the distance reached.
std::string FitComment(const std::string& targetPath, double distance);

// "0.1234": distances as the progress and the comment show them.
std::string DistanceText(double distance);

}  // namespace boomforge
