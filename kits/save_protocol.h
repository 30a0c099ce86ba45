// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {

enum class SaveOutcome {
  kNothing,   // no name given: nothing to do
  kDeclined,  // "Overwrite WAV file?" was answered with Cancel
  kSaved,     // the sound file and its WAV were written
  kRefused,   // no kit, or a name that is no plain file name: nothing written
  kFailed,    // a step failed: no WAV that does not match the sound is left behind
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::kNothing;
  std::filesystem::path soundFile;  // the sound file written, empty when none was
};

// What Save needs from its caller; any of them may be empty.
struct SaveHooks {
  // A question with OK and Cancel and its title; true for OK. Empty: Cancel.
  std::function<bool(const std::string& text, const std::string& title)> ask;
  // Makes the temporary WAV hold the sound, rendering when it does not; whether it does.
  std::function<bool()> renderIfChanged;
  // Ends the sound that is playing (it may be the temporary WAV).
  std::function<void()> stopSound;
};

// Save of the sound as name in a kit: finds the files of that name on disk,
// asks before writing over a WAV that has no sound file, renders when the
// temporary WAV is stale, writes NAME.bf, then copies the temporary WAV to
// NAME.wav. A sound file that cannot be written gets no WAV; a sound file
// written without its WAV loses the older WAV, so Generate WAVs makes it again.
// renderIfChanged may rewrite texts of sound (note names, Stretch) before it is written.
SaveResult SaveSoundToKit(const std::optional<std::filesystem::path>& kitDir,
                          const std::string& name, const SoundParameters& sound,
                          const EnvelopeTable& envelopes, const std::filesystem::path& tempWav,
                          const SaveHooks& hooks);

}  // namespace boomforge
