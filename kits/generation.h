// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/render.h"

namespace boomforge {

// Callbacks of one generation run; any of them may be empty.
struct GenerationHooks {
  std::function<bool()> cancelRequested;  // tested before each entry
  // Before entry k (1-based) of n sound entries; wavName is "Name.wav".
  std::function<void(int k, int n, const std::string& wavName)> entryStarted;
  // After done of n sound entries are done (renders may finish out of order).
  std::function<void(int done, int n)> entryDone;
  // Entry k's render begins; it writes wavFile (the name on disk when there is one).
  std::function<void(int k, int n, const std::filesystem::path& wavFile)> renderStarted;
  // Every render that began, when it ends, failed or not.
  std::function<void(const std::filesystem::path& wavFile, const RenderResult&)> renderEnded;
  // A sound file that is not a sound file of this program: skipped, nothing written.
  std::function<void(const std::filesystem::path& soundFile)> refused;
  // Any other sound skipped, or the run stopped, with the reason as one line:
  // "cannot read PATH", "too large for a sound file: PATH",
  // "KICK.bf: its WAV name is taken by kick.bf".
  std::function<void(const std::string& message)> problem;
  // Another run is writing the kit: true waits for it to finish; false (or
  // no hook) ends this run at once with summary.kitBusy set.
  std::function<bool()> kitBusy;
  // A render that failed (its message and reason).
  std::function<void(const std::filesystem::path& wavFile, const RenderResult&)> renderFailed;
  std::function<void()> pumpEvents;
  RenderHooks render;  // passed to each render
};

struct GenerationSummary {
  int soundEntries = 0;  // n
  int rendered = 0;      // renders started
  int failed = 0;        // renders that failed and sounds skipped (refused, unreadable, twins)
  bool cancelled = false;
  bool kitBusy = false;  // another run was writing the kit: nothing was done
};

inline constexpr const char* kKitBusyMessage = "Another program is writing this kit";

// Renders every sound of the kit that has no WAV file yet (every sound with
// force), in list order, loading each over the current sound as the window
// does. After a run that rendered anything, state.WavUpToDate is false.
// The run holds the kit's lock (KitLock) throughout and first removes the
// temporary files that killed runs left in the kit. Of two sounds whose WAV
// names differ only in case, the one whose name the WAV on disk has (else the
// first) owns the WAV; the other is skipped and counts as failed.
// With jobs above 1 the sounds are still loaded and prepared in list order,
// but written by that many threads, to the same bytes; their renders get no
// hooks.render, and Cancel lets the renders in flight finish.
GenerationSummary GenerateKitWavs(const std::filesystem::path& kitDir, SoundParameters& p,
                                  EnvelopeTable& envelopes, EngineState& state,
                                  const GenerationHooks& hooks, bool force = false, int jobs = 1);

}  // namespace boomforge
