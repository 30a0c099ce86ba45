// SPDX-License-Identifier: MIT
#include "kits/save_protocol.h"

#include <system_error>

#include "kits/kit_directory.h"
#include "kits/sound_saving.h"
#include "model/sound_file.h"

namespace boomforge {
namespace fs = std::filesystem;

SaveResult SaveSoundToKit(const std::optional<fs::path>& kitDir, const std::string& name,
                          const SoundParameters& sound, const EnvelopeTable& envelopes,
                          const fs::path& tempWav, const SaveHooks& hooks) {
  SaveResult result;
  if (name.empty()) return result;
  if (!kitDir || !IsPlainName(name)) {
    result.outcome = SaveOutcome::kRefused;
    return result;
  }
  const SaveTargets targets = FindSaveTargets(*kitDir, name);
  if (targets.askOverwrite && !(hooks.ask && hooks.ask("Overwrite WAV file?", name))) {
    result.outcome = SaveOutcome::kDeclined;
    return result;
  }
  // The WAV beside the sound must be this sound's: render first when it is not.
  const bool rendered = hooks.renderIfChanged ? hooks.renderIfChanged() : false;
  const bool saved = SaveSoundFile(targets.sound.string(), sound, envelopes);
  if (hooks.stopSound) hooks.stopSound();
  // A WAV beside a sound file that could not be written would not match it.
  const bool copied = rendered && saved && CopyFileSafely(tempWav, targets.wav);
  if (saved && !copied) {
    // The older WAV would pass for this sound's; Generate WAVs makes it again.
    std::error_code ec;
    if (fs::is_regular_file(targets.wav, ec)) fs::remove(targets.wav, ec);
  }
  if (saved) result.soundFile = targets.sound;
  result.outcome = copied ? SaveOutcome::kSaved : SaveOutcome::kFailed;
  return result;
}

}  // namespace boomforge
