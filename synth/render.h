#pragma once

#include <functional>
#include <string>

#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/engine_state.h"

namespace boomforge {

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

// The clip level with distortion on: the largest level of a ticked section
// 0..4, squared (0 when none is ticked).
int LoudestSectionGain(const SoundParameters& p);

// Renders the sound into a 16-bit mono 44.1 kHz WAV file at path. May rewrite
// text fields of p (note names become Hz, Stretch is clamped). Never throws.
RenderResult RenderSound(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
                         const std::string& path, const RenderHooks& hooks = {});

}  // namespace boomforge
