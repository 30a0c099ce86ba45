#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/mersenne_twister.h"

namespace boomforge {

// Run-time state of one envelope during a render.
struct EnvelopeState {
  double EndTime = 0;    // whole-number part of the last breakpoint's time, unstretched
  double Gain = 0;
  int PointIndex = 0;
  double Increment = 0;
  double NextTime = 0;   // stretched sample position of the next ramp
};

// What one program run carries from render to render.
struct EngineState {
  MersenneTwister random;  // default seed 5489, never reseeded
  double StretchFactor = 1.0;
  std::array<EnvelopeState, kEnvelopeCount + 1> envelopes{};  // index 1..7
  bool WavUpToDate = false;
};

struct RenderHooks {
  std::function<void(const std::string&)> progress;  // "50%", ..., "100%"
  std::function<void()> pumpEvents;                  // let pending window events run
};

inline constexpr const char* kCantOpenWorkingFile = "Can't open working file!";

struct RenderResult {
  bool ok = false;        // no failure anywhere: WavUpToDate was set
  bool prepared = false;  // false: nothing was written, message is kCantOpenWorkingFile
  std::string message;    // what the window shows ("" when ok)
  std::string reason;     // what went wrong, for the command line
};

// Sets EndTime of envelopes 1..6 and gives the number of samples of a render
// at state.StretchFactor: a whole multiple of 1200, at least 2400.
int64_t RenderLength(const SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state);

// The clip level with distortion on: the largest level of a ticked section
// 0..4, squared (0 when none is ticked).
int LoudestSectionGain(const SoundParameters& p);

// Renders the sound into a 16-bit mono 44.1 kHz WAV file at path. May rewrite
// text fields of p (note names become Hz, Stretch is clamped). Never throws.
RenderResult RenderSound(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
                         const std::string& path, const RenderHooks& hooks = {});

}  // namespace boomforge
