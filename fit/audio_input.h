// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace boomforge {

inline constexpr int kFitSampleRate = 44100;
inline constexpr double kLongestTargetSeconds = 10.0;
inline constexpr double kShortestTargetSeconds = 0.01;

struct TargetAudio {
  bool ok = false;
  std::vector<float> samples;  // mono, 44.1 kHz, in [-1, 1), leading silence trimmed
  std::string error;           // why it cannot be used ("" when ok)
  std::string notice;          // something the user should know, such as a cut
};

// Reads any file libsndfile reads (WAV, FLAC, AIFF, Ogg, ...), mixes it to mono,
// resamples it to 44.1 kHz at libsamplerate's best quality and trims leading silence.
// Longer than 10 s is cut (and said); silent, shorter than 10 ms or not audio is an error.
TargetAudio LoadTargetAudio(const std::string& path);

// The same steps on samples already in memory (interleaved, any rate and channel count).
TargetAudio PrepareTargetAudio(std::vector<float> interleaved, int channels, int sampleRate);

}  // namespace boomforge
