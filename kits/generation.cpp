#include "kits/generation.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "kits/kit_directory.h"
#include "model/sound_file.h"

namespace boomforge {
namespace fs = std::filesystem;

GenerationSummary GenerateKitWavs(const fs::path& kitDir, SoundParameters& p,
                                  EnvelopeTable& envelopes, EngineState& state,
                                  const GenerationHooks& hooks, bool force) {
  const auto pump = [&hooks] {
    if (hooks.pumpEvents) hooks.pumpEvents();
  };

  GenerationSummary summary;
  const std::vector<KitEntry> entries = ListKitEntries(kitDir);
  const int n = static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [](const KitEntry& e) { return !e.wavOnly; }));
  summary.soundEntries = n;
  if (n == 0) return summary;

  int k = 0;
  for (const KitEntry& entry : entries) {
    if (hooks.cancelRequested && hooks.cancelRequested()) {
      summary.cancelled = true;
      break;
    }
    if (!entry.wavOnly) {
      const std::string wavName = entry.name + ".wav";
      if (hooks.entryStarted) hooks.entryStarted(k + 1, n, wavName);

      // Looked up now, not when listed: an earlier entry may have written it.
      const std::string existing = FindWavFile(kitDir, entry.name);
      if (existing.empty() || force) {
        const fs::path soundPath = kitDir / entry.soundFile;
        // A new WAV takes the sound file's own spelling: kick1.bf gives kick1.wav.
        const std::string newWav = fs::path(entry.soundFile).stem().string() + ".wav";
        const fs::path wavPath = kitDir / (existing.empty() ? newWav : existing);
        if (!LoadSoundFile(soundPath.string(), p, envelopes)) {
          // Rendering the sound still shown would file it under the wrong name.
          ++summary.failed;
          if (hooks.refused) hooks.refused(soundPath);
        } else {
          pump();
          ++summary.rendered;
          const RenderResult result = RenderSound(p, envelopes, state, wavPath.string(), hooks.render);
          if (!result.ok) {
            ++summary.failed;
            std::error_code ec;
            if (existing.empty() && fs::is_regular_file(wavPath, ec)) {
              // A failed render must not pass for this sound's WAV in a later run.
              fs::remove(wavPath, ec);
            }
            if (hooks.renderFailed) hooks.renderFailed(wavPath, result);
          }
          pump();
        }
      }
      ++k;
      if (hooks.entryDone) hooks.entryDone(k, n);
    }
    pump();
  }

  // The renders set the flag, but the temporary WAV does not hold the sound now shown.
  if (summary.rendered > 0) state.WavUpToDate = false;
  return summary;
}

}  // namespace boomforge
