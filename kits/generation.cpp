// SPDX-License-Identifier: MIT
#include "kits/generation.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "kits/kit_directory.h"
#include "kits/kit_lock.h"
#include "kits/render_queue.h"
#include "model/sound_file.h"
#include "platform/atomic_file.h"

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// One entry of the run, as planned from the kit's listing.
struct KitWavJob {
  const KitEntry* entry = nullptr;  // a sound entry
  const KitEntry* takenBy = nullptr;  // the case twin that owns this sound's WAV name
  // Its WAV as listed. No other entry of the run writes that name: only a
  // case twin could, and twins are skipped.
  std::string existing;
};

// A listed file name without its extension (every listed name has one). As a
// string, not a path: a path per name cost the run's own thread microseconds
// per sound, before the first render and between renders.
std::string_view Stem(const std::string& fileName) {
  return std::string_view(fileName).substr(0, fileName.rfind('.'));
}

bool OwnsItsWav(const KitEntry& e) {
  return !e.wavFile.empty() && Stem(e.wavFile) == Stem(e.soundFile);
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
      jobs.push_back({&entries[j], &entries[j] == owner ? nullptr : owner, ""});
    }
    i = end;
  }
  return jobs;
}

// How often the window's events run while renders are in flight.
constexpr std::chrono::milliseconds kPumpInterval{20};

std::string ReadProblem(SoundFileStatus status, const fs::path& soundPath) {
  if (status == SoundFileStatus::TooLarge) return "too large for a sound file: " + soundPath.string();
  return "cannot read " + soundPath.string();
}

}  // namespace

GenerationSummary GenerateKitWavs(const fs::path& kitDir, SoundParameters& p,
                                  EnvelopeTable& envelopes, EngineState& state,
                                  const GenerationHooks& hooks, bool force, int jobs) {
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
  KitListing listing = ListKit(kitDir);
  // The temporary files that killed runs left; one listing serves both.
  RemoveStaleTemporaryFiles(kitDir.string(), listing.otherNames);
  const std::vector<KitEntry>& entries = listing.entries;
  const KitWavIndex& wavs = listing.wavs;
  std::vector<KitWavJob> plan = PlanKitWavs(entries);
  const int n = static_cast<int>(plan.size());
  summary.soundEntries = n;
  if (n == 0) return summary;
  // kitDir / name for the plain names of the listing.
  const std::string kitPrefix = (kitDir / "").string();
  std::vector<std::string> soundsToRead;
  for (KitWavJob& job : plan) {
    job.existing = wavs.Find(job.entry->name);
    if (job.takenBy == nullptr && (job.existing.empty() || force)) {
      soundsToRead.push_back(kitPrefix + job.entry->soundFile);
    }
  }

  // One render in the calling thread at a time, or loaded and prepared in turn
  // here and written by the queue's threads; either way the same bytes. The
  // threads also read the sound files ahead.
  std::optional<RenderQueue> queue;
  // Enough queued that the threads never wait while this one is away (a busy
  // machine takes it off its core for milliseconds): it wakes once per jobs
  // renders finished and submits as many again. The queue takes the longest
  // first; ten per thread let a long sound near the end of the kit start
  // before the short ones listed ahead of it.
  const size_t batch = static_cast<size_t>(std::max(1, jobs));
  const size_t mostQueued = 10 * batch;
  if (jobs > 1) {
    // With a thread for every core, this one would take a core from one of
    // them whenever it wakes: it renders as the last of them instead,
    // whenever it would wait for renders.
    const bool rendersHere = jobs >= CoresAllowed();
    queue.emplace(rendersHere ? jobs - 1 : jobs, std::move(soundsToRead), mostQueued, true, rendersHere);
  }
  // Where the fsyncs wait for a disk, the WAVs that the threads hold in their
  // batches count too: the threads then run dry together and put their
  // batches in place at once, their fsyncs waiting side by side (a higher cap
  // measured slower on ext4 at 4 jobs). Elsewhere each WAV goes in place once
  // written, and as many renders more again in flight keep every thread fed
  // (measured faster at 15 jobs than ten per thread alone).
  const auto mostInFlight = [&] {
    return queue->SyncsWaitForDisk() ? mostQueued : mostQueued + queue->MostHeld();
  };
  size_t nextRead = 0;
  struct Pending {
    fs::path wavPath;
    bool existed = false;
  };
  std::vector<Pending> pending;  // in the order submitted

  int done = 0;
  const auto finish = [&](const Pending& render, const RenderResult& result) {
    if (hooks.renderEnded) hooks.renderEnded(render.wavPath, result);
    if (!result.ok) {
      ++summary.failed;
      std::error_code ec;
      if (!render.existed && fs::is_regular_file(fs::symlink_status(render.wavPath, ec))) {
        // A render that failed on the way must not pass for this sound's WAV in a later run.
        fs::remove(render.wavPath, ec);
      }
      if (hooks.renderFailed) hooks.renderFailed(render.wavPath, result);
    }
    if (hooks.entryDone) hooks.entryDone(++done, n);
  };
  InTagOrder<RenderResult> inListOrder;
  const auto collect = [&](std::chrono::milliseconds timeout) {
    std::vector<RenderQueue::Finished> finished = queue->Collect(batch, timeout);
    // The threads leave the kit folder's fsync to this one: a WAV is
    // reported written only once its name is on disk too.
    if (!finished.empty()) SyncDirectory(kitDir.string());
    for (RenderQueue::Finished& one : finished) {
      inListOrder.Add(one.tag, std::move(one.result), [&](size_t tag, const RenderResult& result) {
        finish(pending[tag], result);
      });
    }
    pump();
  };

  RenderScratch scratch;  // for the renders on this thread
  // The renders on this thread, reported once their WAVs are in place, a
  // batch at a time: one fsync of the kit folder per batch.
  BatchedRenders<Pending> here;
  const auto putInPlaceHere = [&] { here.PutInPlace(finish); };
  int k = 0;
  size_t nextJob = 0;
  for (const KitEntry& listed : entries) {
    if (hooks.cancelRequested && hooks.cancelRequested()) {
      summary.cancelled = true;
      break;
    }
    if (listed.wavOnly) {
      pump();
      continue;
    }
    const KitWavJob& job = plan[nextJob++];
    const KitEntry& entry = *job.entry;
    const std::string wavName = entry.name + ".wav";
    ++k;
    if (hooks.entryStarted) hooks.entryStarted(k, n, wavName);

    const std::string& existing = job.existing;
    const auto soundPath = [&] { return kitDir / entry.soundFile; };
    bool rendering = false;
    if (job.takenBy != nullptr) {
      ++summary.failed;
      problem(entry.soundFile + ": its WAV name is taken by " + job.takenBy->soundFile);
    } else if (existing.empty() || force) {
      // A new WAV takes the sound file's own spelling: kick1.bf gives kick1.wav.
      const std::string newWav = std::string(Stem(entry.soundFile)) + ".wav";
      const Pending render{kitDir / (existing.empty() ? newWav : existing), !existing.empty()};
      const SoundFileStatus read =
          queue ? ApplySoundFile(queue->TakeRead(nextRead++), p, envelopes)
                : ReadSoundFile(kitPrefix + entry.soundFile, p, envelopes);
      if (read == SoundFileStatus::NotASoundFile) {
        // Rendering the sound still shown would file it under the wrong name.
        ++summary.failed;
        if (hooks.refused) hooks.refused(soundPath());
      } else if (read != SoundFileStatus::Loaded) {
        ++summary.failed;
        problem(ReadProblem(read, soundPath()));
      } else {
        pump();
        ++summary.rendered;
        rendering = true;
        if (hooks.renderStarted) hooks.renderStarted(k, n, render.wavPath);
        if (!queue) {
          here.Run(render, [&](AtomicFileBatch* held) {
            return RenderSound(p, envelopes, state, render.wavPath.string(), hooks.render, scratch,
                               held);
          });
          if (here.Full()) putInPlaceHere();
        } else {
          pending.push_back(render);
          // A WAV that the listing did not find is not looked for again.
          queue->Submit(pending.size() - 1, PrepareRender(p, envelopes, state),
                        render.wavPath.string(),
                        render.existed ? AtomicFile::kMayExist : AtomicFile::kAbsent);
          while (queue->InFlight() >= mostInFlight()) collect(kPumpInterval);
        }
      }
    }
    if (!rendering && hooks.entryDone) hooks.entryDone(++done, n);
    pump();
  }
  // Cancel stops after the renders in flight; each is written whole.
  putInPlaceHere();
  if (queue) queue->EndSubmitting();
  while (queue && queue->InFlight() > 0) collect(kPumpInterval);

  // The renders set the flag, but the temporary WAV does not hold the sound now shown.
  if (summary.rendered > 0) state.WavUpToDate = false;
  return summary;
}

}  // namespace boomforge
