#include "kits/generation.h"

#include <system_error>
#include <vector>

#include "kits/kit_directory.h"
#include "kits/kit_lock.h"
#include "model/sound_file.h"
#include "platform/atomic_file.h"

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// One entry of the run, as planned from the kit's listing.
struct KitWavJob {
  const KitEntry* entry = nullptr;  // a sound entry
  const KitEntry* takenBy = nullptr;  // the case twin that owns this sound's WAV name
};

bool OwnsItsWav(const KitEntry& e) {
  return !e.wavFile.empty() && fs::path(e.wavFile).stem() == fs::path(e.soundFile).stem();
}

// The sound entries in list order. Case twins (kick.bf, KICK.bf) are
// neighbours in the list, as their entries are equal.
std::vector<KitWavJob> PlanKitWavs(const std::vector<KitEntry>& entries) {
  std::vector<KitWavJob> jobs;
  for (size_t i = 0; i < entries.size();) {
    if (entries[i].wavOnly) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < entries.size() && !entries[end].wavOnly &&
           SameNameIgnoringCase(entries[end].name, entries[i].name)) {
      ++end;
    }
    const KitEntry* owner = &entries[i];
    for (size_t j = i; j < end; ++j) {
      if (OwnsItsWav(entries[j])) {
        owner = &entries[j];
        break;
      }
    }
    for (size_t j = i; j < end; ++j) {
      jobs.push_back({&entries[j], &entries[j] == owner ? nullptr : owner});
    }
    i = end;
  }
  return jobs;
}

std::string ReadProblem(SoundFileStatus status, const fs::path& soundPath) {
  if (status == SoundFileStatus::TooLarge) return "too large for a sound file: " + soundPath.string();
  return "cannot read " + soundPath.string();
}

}  // namespace

GenerationSummary GenerateKitWavs(const fs::path& kitDir, SoundParameters& p,
                                  EnvelopeTable& envelopes, EngineState& state,
                                  const GenerationHooks& hooks, bool force) {
  const auto pump = [&hooks] {
    if (hooks.pumpEvents) hooks.pumpEvents();
  };
  const auto problem = [&hooks](const std::string& message) {
    if (hooks.problem) hooks.problem(message);
  };

  GenerationSummary summary;
  KitLock lock;
  KitLock::Result locked = lock.Lock(kitDir, false);
  if (locked == KitLock::Result::Busy && hooks.kitBusy && hooks.kitBusy()) {
    locked = lock.Lock(kitDir, true);
  }
  if (locked == KitLock::Result::Busy) {
    summary.kitBusy = true;
    return summary;
  }
  if (locked == KitLock::Result::CannotRead) {
    ++summary.failed;
    problem("cannot read " + kitDir.string());
    return summary;
  }
  RemoveStaleTemporaryFiles(kitDir.string());

  KitListing listing = ListKit(kitDir);
  const std::vector<KitEntry>& entries = listing.entries;
  KitWavIndex& wavs = listing.wavs;
  const std::vector<KitWavJob> jobs = PlanKitWavs(entries);
  const int n = static_cast<int>(jobs.size());
  summary.soundEntries = n;
  if (n == 0) return summary;

  int k = 0;
  size_t nextJob = 0;
  for (const KitEntry& listed : entries) {
    if (hooks.cancelRequested && hooks.cancelRequested()) {
      summary.cancelled = true;
      break;
    }
    if (!listed.wavOnly) {
      const KitWavJob& job = jobs[nextJob++];
      const KitEntry& entry = *job.entry;
      const std::string wavName = entry.name + ".wav";
      if (hooks.entryStarted) hooks.entryStarted(k + 1, n, wavName);

      // Looked up now, not when listed: an earlier entry may have written it.
      const std::string existing = wavs.Find(entry.name);
      const fs::path soundPath = kitDir / entry.soundFile;
      if (job.takenBy != nullptr) {
        ++summary.failed;
        problem(entry.soundFile + ": its WAV name is taken by " + job.takenBy->soundFile);
      } else if (existing.empty() || force) {
        // A new WAV takes the sound file's own spelling: kick1.bf gives kick1.wav.
        const std::string newWav = fs::path(entry.soundFile).stem().string() + ".wav";
        const fs::path wavPath = kitDir / (existing.empty() ? newWav : existing);
        const SoundFileStatus read = ReadSoundFile(soundPath.string(), p, envelopes);
        if (read == SoundFileStatus::NotASoundFile) {
          // Rendering the sound still shown would file it under the wrong name.
          ++summary.failed;
          if (hooks.refused) hooks.refused(soundPath);
        } else if (read != SoundFileStatus::Loaded) {
          ++summary.failed;
          problem(ReadProblem(read, soundPath));
        } else {
          pump();
          ++summary.rendered;
          const RenderResult result = RenderSound(p, envelopes, state, wavPath.string(), hooks.render);
          if (!result.ok) {
            ++summary.failed;
            std::error_code ec;
            if (existing.empty() && fs::is_regular_file(fs::symlink_status(wavPath, ec))) {
              // A render that failed on the way must not pass for this sound's WAV in a later run.
              fs::remove(wavPath, ec);
            }
            if (hooks.renderFailed) hooks.renderFailed(wavPath, result);
          }
          std::error_code ec;
          if (fs::is_regular_file(fs::status(wavPath, ec))) {
            wavs.Add(wavPath.filename().string());
          } else {
            wavs.Remove(wavPath.filename().string());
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
