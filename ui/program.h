// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/render.h"

namespace boomforge {

// The run-time state of a running window: the one sound (parameters and
// envelopes) that every control shows and writes, the engine state, and the
// paths and flags of the run. There is no other copy of the sound.
struct Program {
  SoundParameters sound;
  EnvelopeTable envelopes;
  EngineState engine;
  std::filesystem::path programDir;
  std::filesystem::path manualPath;  // the help file; programDir/boomfrg.html when empty
  std::filesystem::path scratchDir;  // where BoomFrg~.tmp goes; programDir when empty
  std::string SaveAsName;            // the name dialog's last answer, empty after Cancel
  std::string TempWavPath;
  int CurrentEnvelope = 1;  // envelope shown in the editor, 1..7
  bool KitsListed = false;
};

}  // namespace boomforge
