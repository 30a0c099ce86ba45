// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "platform/atomic_file.h"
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
  int64_t samples = 0;    // samples written
  int peak = 0;           // largest magnitude of a sample written
};

// The clip level with distortion on: the largest level of a ticked section
// 0..4, squared (0 when none is ticked).
int LoudestSectionGain(const SoundParameters& p);

// Renders the sound into a 16-bit mono 44.1 kHz WAV file at path. May rewrite
// text fields of p (note names become Hz, Stretch is clamped). Never throws.
RenderResult RenderSound(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
                         const std::string& path, const RenderHooks& hooks = {});

class RenderJob;

// The working memory of a render (block lanes, the samples, the WAV's write
// buffer), kept by a thread that renders one sound after another: given one,
// a render allocates nothing large. Freed and taken again per sound, it would
// cost page faults, and with many threads a TLB flush on every core each
// time. One render at a time.
class RenderScratch {
 public:
  RenderScratch();
  ~RenderScratch();
  RenderScratch(const RenderScratch&) = delete;
  RenderScratch& operator=(const RenderScratch&) = delete;

  struct Impl;  // the render's own

 private:
  std::unique_ptr<Impl> impl_;
  friend RenderResult RenderSound(SoundParameters&, const EnvelopeTable&, EngineState&,
                                  const std::string&, const RenderHooks&, RenderScratch&,
                                  AtomicFileBatch*);
  friend RenderResult RunRender(RenderJob&, const std::string&, const RenderHooks&, RenderScratch&,
                                AtomicFile::Target, AtomicFileBatch*);
  friend RenderResult RunRenderInMemory(RenderJob&, std::vector<int16_t>&, RenderScratch&);
};

// RenderSound in the given scratch: the same bits. With a batch, a WAV
// written whole is added to it (at its end) rather than put in place: the
// result holds only once the batch's Commit has put it there (NotPutInPlace).
RenderResult RenderSound(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
                         const std::string& path, const RenderHooks& hooks, RenderScratch& scratch,
                         AtomicFileBatch* batch = nullptr);

// A render split in two, so that renders can run side by side and still give
// the bits of renders one after another. PrepareRender runs in the order of
// the renders: it rewrites p as RenderSound does, leaves in state what this
// render hands to the next (the generator moved past every number it draws),
// and keeps its own copy of the state this render starts from. RunRender then
// writes the WAV, on any thread, once.
class RenderJob {
 public:
  RenderJob();
  RenderJob(RenderJob&&) noexcept;
  RenderJob& operator=(RenderJob&&) noexcept;
  ~RenderJob();

  // Random numbers the render draws (0 for a render that cannot be prepared).
  uint64_t draws() const;
  // The length of the render in samples (0 for a render that cannot be prepared).
  int64_t samples() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  // The prepared render, once: nothing for a job never prepared or run already.
  Impl* Claim();
  friend RenderJob PrepareRender(SoundParameters&, const EnvelopeTable&, EngineState&);
  friend RenderResult RunRender(RenderJob&, const std::string&, const RenderHooks&, RenderScratch&,
                                AtomicFile::Target, AtomicFileBatch*);
  friend RenderResult RunRenderInMemory(RenderJob&, std::vector<int16_t>&, RenderScratch&);
};

RenderJob PrepareRender(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state);

// Never throws. A job that was run already, or never prepared, fails.
// target as for AtomicFile; batch as for RenderSound.
RenderResult RunRender(RenderJob& job, const std::string& path, const RenderHooks& hooks = {});
RenderResult RunRender(RenderJob& job, const std::string& path, const RenderHooks& hooks,
                       RenderScratch& scratch, AtomicFile::Target target = AtomicFile::kMayExist,
                       AtomicFileBatch* batch = nullptr);

// A render whose WAV its batch could not put in place (error from
// AtomicFileBatch::Commit) fails as one whose last write failed.
void NotPutInPlace(RenderResult& result, const std::string& error);

// Renders whose WAVs wait in one batch, handed on, in the order they were
// run, once the batch has put their WAVs in place.
template <typename Tag>
class BatchedRenders {
 public:
  explicit BatchedRenders(size_t mostFiles = AtomicFileBatch::kMostFiles) : batch_(mostFiles) {}
  // run(AtomicFileBatch*) renders with that batch and gives its result.
  template <typename Render>
  void Run(Tag tag, Render&& run) {
    const size_t before = batch_.size();
    RenderResult result = run(&batch_);
    held_.push_back({std::move(tag), std::move(result), batch_.size() > before});
  }
  bool empty() const { return held_.empty(); }
  bool Full() const { return batch_.Full(); }
  // Whether the last PutInPlace's fsyncs waited for a disk.
  bool WaitedForDisk() const { return batch_.WaitedForDisk(); }
  // Commits the batch and hands each render on: report(Tag&, RenderResult&).
  template <typename Report>
  void PutInPlace(Report&& report) {
    const std::vector<std::string> errors = batch_.Commit();
    size_t next = 0;
    for (Held& render : held_) {
      if (render.inBatch) {
        const std::string& error = errors[next++];
        if (!error.empty()) NotPutInPlace(render.result, error);
      }
      report(render.tag, render.result);
    }
    held_.clear();
  }

 private:
  struct Held {
    Tag tag;
    RenderResult result;
    bool inBatch = false;  // its WAV was written whole
  };
  AtomicFileBatch batch_;
  std::vector<Held> held_;
};

// RunRender without a file: samples gets what the WAV's data would hold (its
// capacity is kept for the next render). Never throws.
RenderResult RunRenderInMemory(RenderJob& job, std::vector<int16_t>& samples,
                               RenderScratch& scratch);

}  // namespace boomforge
