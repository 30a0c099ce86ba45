// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace boomforge {

inline constexpr size_t kBlockLength = 1200;
inline constexpr int kSampleRate = 44100;
inline constexpr double kTwoPi = 6.2831853;  // the engine's 2 pi, everywhere
inline constexpr int kMinimumLength = 2400;  // two blocks
inline constexpr int kClipLevel = 32700;     // clip level without distortion

// Radians per sample of a frequency in Hz.
inline double RadiansPerSample(double hz) { return kTwoPi * hz / kSampleRate; }

// A tick box counts as ticked only with the value 1.
inline bool Ticked(int value) { return value == 1; }

}  // namespace boomforge
