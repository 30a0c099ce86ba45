// SPDX-License-Identifier: MIT
#include "synth/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "synth/block_scratch.h"
#include "synth/distortion.h"
#include "synth/engine_constants.h"
#include "synth/envelope_eval.h"
#include "synth/filter.h"
#include "synth/frequency_text.h"
#include "synth/mix.h"
#include "synth/noise.h"
#include "synth/noise_band.h"
#include "synth/overtones.h"
#include "synth/render_failures.h"
#include "synth/sample_conversion.h"
#include "synth/tone.h"
#include "synth/wav_writer.h"

namespace boomforge {
namespace {

// The largest render whose sizes fit the 32-bit fields of the header.
inline constexpr int64_t kLongestRender = (INT64_C(0xFFFFFFFF) - 36) / 2;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Everything a render derives from the parameters before its first sample.
struct Prepared {
  // The block loop works in whole blocks, so when N is not a multiple of kBlockLength the samples
  // put pass N by less than one block.
  int64_t N = 0;
  FilterParams filter;
  NoiseParams noise;
  ToneParams tone;
  OvertoneParams overtones;
  NoiseBandParams band1, band2;
  DistortionParams distortion;
  int clip = kClipLevel;
  // The render's own copy: the window's table may change while the render
  // lets events run, and what is rendered is what was prepared.
  EnvelopeTable envelopes;
  // Indexed by envelope number from 1, hence the extra entry; entry 0 is not filled by Prepare.
  // The entries point into envelopes above, so a Prepared must stay at its address once it is
  // filled.
  std::array<EnvelopeSource, kEnvelopeCount + 1> sources{};
};

// A frequency box in Hz, tuning included; a note name is rewritten in the box.
double ConvertFrequency(std::string& box, const char* name, std::optional<double> tuning,
                        RenderFailures& failures) {
  // Kept because UntunedFrequency may rewrite the box, and the reasons below should quote the text
  // as it was entered.
  const std::string before = box;
  const std::optional<double> f = UntunedFrequency(box);
  if (!f) {
    failures.Refuse(std::string(name) + " " + Quoted(before) + " is not a frequency");
    return 0;
  }
  // Prepare has already refused the render for its tuning, so no second reason is added here. The
  // box was still converted and checked above.
  if (!tuning) return 0;
  const double hz = *f * *tuning;
  // Two finite factors can still overflow to infinity when multiplied.
  if (!std::isfinite(hz)) {
    failures.Refuse(std::string(name) + " " + Quoted(before) + " is out of range");
    return 0;
  }
  return hz;
}

// Fills out and gathers reasons in failures instead of stopping at the first, so one attempt can
// report several bad boxes; a refused value goes on as 0 or as it was. It also writes to p (the
// stretch and frequency boxes) and to state (StretchFactor and the envelopes). The order matters:
// the stretch factor goes into the envelope sources, and the overtones need the tone's w1.
void Prepare(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
             Prepared& out, RenderFailures& failures) {
  double stretch = LeadingNumber(p.MasterLength);
  // The stretch is a percentage held to 10 to 1000, and the box is rewritten to show the limit:
  // "2500" becomes "1000.00" and a factor of 10, "5" becomes "10.00" and a factor of 0.1.
  if (stretch > 1000) {
    p.MasterLength = "1000.00";
    stretch = LeadingNumber(p.MasterLength);
  }
  if (stretch < 10) p.MasterLength = "10.00";
  // Stricter than the limit tests above: the text has to be a number from end to end, so "50x" is
  // refused. StretchFactor then keeps its earlier value, which is not rendered with.
  if (const std::optional<double> number = WholeTextNumber(p.MasterLength)) {
    state.StretchFactor = 0.01 * *number;
  } else {
    failures.Refuse("Stretch " + Quoted(p.MasterLength) + " is not a number");
  }

  out.N = RenderLength(p, envelopes, state);
  // Two bytes a sample plus 36 must fit in 32 bits, which allows 2147483629 samples.
  // RenderPrepared relies on this refusal when it narrows N to uint32_t for the header.
  if (out.N > kLongestRender) failures.Refuse("the sound is too long for a WAV file");

  out.filter = PrepareFilter(p);
  out.filter.length = out.N;
  ResetEnvelopes(state);
  // Copied before the loop, since the sources made there must point into this copy and not into
  // the caller's table.
  out.envelopes = envelopes;
  for (int i = 1; i <= kEnvelopeCount; ++i) {
    const EnvelopeRow& row = out.envelopes.Row(i);
    out.sources[static_cast<size_t>(i)] = MakeEnvelopeSource(row, state.StretchFactor);
    // Points from endMark on are not checked, so a bad value there does not refuse the render.
    for (int k = 0; k < out.sources[static_cast<size_t>(i)].endMark; ++k) {
      const EnvelopePoint& point = row[static_cast<size_t>(k)];
      if (!std::isfinite(point.time) || !std::isfinite(point.level)) {
        failures.Refuse("envelope " + std::to_string(i) + " holds a point that is not a number");
      }
    }
  }

  const std::optional<double> tuning = TuningFactor(p.MasterTune);
  if (!tuning) {
    // Tells a number that gives no usable factor from a text that is no number at all, so that the
    // reason fits.
    const bool number = WholeTextNumber(p.MasterTune).has_value();
    failures.Refuse("Tuning " + Quoted(p.MasterTune) + (number ? " is out of range" : " is not a number"));
  }

  out.noise = PrepareNoise(p);

  const double f1 = ConvertFrequency(p.txtTF1, "Tone F1", tuning, failures);
  const double f2 = ConvertFrequency(p.txtTF2, "Tone F2", tuning, failures);
  out.tone = PrepareTone(p, f1, f2, state.envelopes[kEnvTone].EndTime, failures);

  const double fA = ConvertFrequency(p.txtOF1, "Overtones F1", tuning, failures);
  const double fB = ConvertFrequency(p.txtOF2, "Overtones F2", tuning, failures);
  // Comes after PrepareTone because a tracking oscillator's increment is held as a ratio to w1.
  out.overtones = PrepareOvertones(p, fA, fB, out.tone.w1);

  const double fBand1 = ConvertFrequency(p.txtNF, "NoiseBand F", tuning, failures);
  // The box is quoted after its conversion, so a note name appears in the reason as the text it
  // was rewritten to.
  out.band1 = PrepareNoiseBand(Ticked(p.chkOn[kSectionBand1]), p.sliLev[kSectionBand1], fBand1,
                               p.sliNdF, "NoiseBand F " + Quoted(p.txtNF), failures);
  const double fBand2 = ConvertFrequency(p.txtNF2, "NoiseBand2 F", tuning, failures);
  out.band2 = PrepareNoiseBand(Ticked(p.chkOn[kSectionBand2]), p.sliLev[kSectionBand2], fBand2,
                               p.sliNdF2, "NoiseBand2 F " + Quoted(p.txtNF2), failures);

  out.distortion = PrepareDistortion(p);
  out.clip = out.distortion.on ? LoudestSectionGain(p) : kClipLevel;
}

// Counts the current block as done. Adding a half and taking the floor rounds ties up: 12.5 gives
// 13%, where "%.0f" alone gives 12% if ties go to even.
std::string ProgressText(int64_t blockStart, int64_t N) {
  const double percent = 100.0 * static_cast<double>(blockStart + static_cast<int64_t>(kBlockLength)) /
                         static_cast<double>(N);
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", std::floor(percent + 0.5));
  return text;
}

// Runs a hook; one that throws counts as a failure of the render.
template <typename Call>
void RunHook(Call&& call, RenderFailures& failures) {
  // Nothing thrown by a hook leaves the block loop. The render goes on to its end and the file is
  // still written, but the result is not ok.
  try {
    call();
  } catch (const std::exception& e) {
    failures.Fail(std::string("a progress hook failed: ") + e.what());
  } catch (...) {
    failures.Fail("a progress hook failed");
  }
}

// Every number the block loop draws, from the prepared values alone.
uint64_t RenderDraws(const Prepared& prep, const RenderFailures& failures,
                     const EngineState& state) {
  // A refused render does not reach the block loop, so it takes no numbers.
  if (failures.Refused()) return 0;
  // Must equal what RenderNoise and RenderNoiseBands take between them, because PrepareRender
  // moves the caller's generator on by this sum. A change to when a section draws has to be made
  // in its count as well.
  return NoiseDraws(prep.noise, state.envelopes[kEnvNoise].EndTime, prep.N) +
         NoiseBandDraws(prep.band1, state.envelopes[kEnvBand1].EndTime, prep.N) +
         NoiseBandDraws(prep.band2, state.envelopes[kEnvBand2].EndTime, prep.N);
}

}  // namespace

// The working memory of one render, kept between renders to save allocations. Two renders running
// at the same time each need their own.
struct RenderScratch::Impl {
  // Not cleared: every stage writes the lanes it reads before it reads them.
  BlockScratch lanes;
  std::vector<float> block = std::vector<float>(kBlockLength);
  std::vector<int16_t> output = std::vector<int16_t>(kBlockLength);
  std::vector<double> sweepIncrement = std::vector<double>(kBlockLength);
  std::vector<uint8_t> wav;  // the WAV writer's buffer
};

// Without parentheses, new leaves lanes unzeroed; new Impl() or std::make_unique would clear the
// whole struct first.
RenderScratch::RenderScratch() : impl_(new Impl) {}
// Defined here because deleting an Impl needs its complete type.
RenderScratch::~RenderScratch() = default;

namespace {

// The block loop: each block's samples go to put(samples, count), and a put
// that gives false ends the render there. Gives whether every block was put.
template <typename Put>
bool RenderBlocks(const Prepared& prep, RenderFailures& failures, EngineState& state,
                  const RenderHooks& hooks, RenderScratch::Impl& buffers, RenderResult& result,
                  Put&& put) {
  // The section states are local, so phases and filter memory start afresh with each render. What
  // outlives the loop is in state: the envelopes and the generator.
  NoiseState noise{prep.noise.on};
  ToneState tone{prep.tone.on, prep.tone.startPhase, prep.tone.startPhase};
  OvertoneState overtones{prep.tone.startPhase, prep.tone.startPhase, 0};
  NoiseBandState band1{prep.band1.on};
  NoiseBandState band2{prep.band2.on};
  FilterState filter;
  auto& env = state.envelopes;
  const auto& src = prep.sources;

  BlockScratch* const scratch = &buffers.lanes;
  // Each render starts from zeros here, as from fresh vectors.
  std::vector<float>& block = buffers.block;
  std::vector<int16_t>& output = buffers.output;
  std::vector<double>& sweepIncrement = buffers.sweepIncrement;
  std::fill(block.begin(), block.end(), 0.0f);
  std::fill(output.begin(), output.end(), int16_t{0});
  std::fill(sweepIncrement.begin(), sweepIncrement.end(), 0.0);
  // Kept for the early exit below, which has to count its draws from the start of the render.
  const MersenneTwister startingRandom = state.random;

  for (int64_t start = 0; start < prep.N; start += static_cast<int64_t>(kBlockLength)) {
    float* b = block.data();
    // RenderOvertones is not handed o: it writes to scratch.overtone, which o points at, and the
    // routing below reads its values from there.
    double* o = scratch->overtone.data();
    // Has to be the first stage, since it stores into the block while the tone and bands add to
    // it; run later, it would wipe them out. The noise, band 1 and band 2 also share one
    // generator, so changing their order changes the numbers each one gets.
    RenderNoise(prep.noise, noise, env[kEnvNoise], src[kEnvNoise], state.random, *scratch, b,
                kBlockLength, start);
    RenderTone(prep.tone, tone, env[kEnvTone], src[kEnvTone], *scratch, b, sweepIncrement.data(),
               kBlockLength, start);
    RenderNoiseBands({prep.band1, band1, env[kEnvBand1], src[kEnvBand1]},
                     {prep.band2, band2, env[kEnvBand2], src[kEnvBand2]}, state.random, *scratch, b,
                     kBlockLength, start);
    // Runs after RenderTone, which is handed the same sweepIncrement and the tone state whose
    // trackingPhase is advanced here.
    RenderOvertones(prep.overtones, overtones, env[kEnvOvertoneA], env[kEnvOvertoneB],
                    src[kEnvOvertoneA], src[kEnvOvertoneB], tone.trackingPhase,
                    sweepIncrement.data(), *scratch, kBlockLength, start);
    // The routing decides what the filter sees: nothing, the overtones before they are mixed in,
    // or the sum of all sections. With kNone the filter envelope is not stepped.
    switch (prep.filter.routing) {
      case FilterRouting::kNone:
        MixIntoBlock(o, b, kBlockLength);
        break;
      case FilterRouting::kOvertonesOnly:
        RenderFilter(prep.filter, filter, env[kEnvFilter], src[kEnvFilter], *scratch, o,
                     kBlockLength, start);
        MixIntoBlock(o, b, kBlockLength);
        break;
      case FilterRouting::kMaster:
        MixWithBlock(b, o, kBlockLength);
        RenderFilter(prep.filter, filter, env[kEnvFilter], src[kEnvFilter], *scratch, o,
                     kBlockLength, start);
        // Replaces the block instead of adding to it, because o already contains the block's
        // sections from MixWithBlock.
        StoreInBlock(o, b, kBlockLength);
        break;
    }
    if (prep.distortion.on) RenderDistortion(prep.distortion, b, kBlockLength);
    // A sample that is not a number fails the render without ending it: this block and the later
    // ones are still put.
    if (!ConvertBlock(b, output.data(), kBlockLength, prep.clip)) {
      failures.Fail("a sample is not a number");
    }
    if (hooks.progress) {
      RunHook([&] { hooks.progress(ProgressText(start, prep.N)); }, failures);
    }
    if (!put(output.data(), kBlockLength)) {
      // The next render draws as if this one had run to its end, as it does when run beside others.
      state.random = startingRandom;
      state.random.Discard(RenderDraws(prep, failures, state));
      return false;
    }
    result.samples += static_cast<int64_t>(kBlockLength);
    result.peak = std::max(result.peak, PeakMagnitude(output.data(), kBlockLength));
    // Pumped after the block is put, so events run between blocks. They may change the caller's
    // table, which is why prep has its own copy.
    if (hooks.pumpEvents) RunHook([&] { hooks.pumpEvents(); }, failures);
  }
  return true;
}

// Renders to a file. A refusal or a failed header returns before prepared is set; a later failure
// returns with prepared true and ok false, so a caller can tell the two apart.
RenderResult RenderPrepared(const Prepared& prep, RenderFailures& failures, EngineState& state,
                            const std::string& path, const RenderHooks& hooks,
                            RenderScratch::Impl& buffers,
                            AtomicFile::Target target = AtomicFile::kMayExist,
                            AtomicFileBatch* batch = nullptr) {
  RenderResult result;

  // A render that cannot be prepared leaves the file as it was.
  std::optional<WavWriter> writer;
  if (!failures.Refused()) {
    writer.emplace(path, buffers.wav, target);
    if (!writer->IsOpen()) failures.Refuse(writer->error());
  }
  // The order of the tests matters: writer is empty after a refusal in Prepare, and it is
  // dereferenced just when nothing was refused.
  if (failures.Refused() || !writer->WriteHeader(static_cast<uint32_t>(prep.N))) {
    // An open writer here means that the header failed; after a refusal the writer is empty or not
    // open.
    if (writer && writer->IsOpen()) {
      failures.Refuse(writer->error());
      writer->Discard();
    }
    result.message = kCantOpenWorkingFile;
    result.reason = failures.Text();
    return result;
  }
  result.prepared = true;

  const bool whole =
      RenderBlocks(prep, failures, state, hooks, buffers, result,
                   [&](const int16_t* samples, size_t count) { return writer->WriteBlock(samples, count); });
  // With a batch the file is finished into it, otherwise it is closed here; neither is tried after
  // a block failed to write. A failing hook or a bad sample does not come this way, so its file is
  // kept although ok is false.
  if (!whole || !(batch != nullptr ? writer->Finish(*batch) : writer->Close())) {
    // Never leave a half-written file behind.
    failures.Fail(writer->error());
    writer->Discard();
  }
  result.ok = !failures.Any();
  result.reason = failures.Text();
  // For a RenderJob, state is the job's own copy, so the flag of the EngineState given to
  // PrepareRender is not set by this.
  if (result.ok) state.WavUpToDate = true;
  return result;
}

// The same render into a vector. The put below cannot refuse a block, so the loop runs to its end,
// and samples ends up holding whole blocks, possibly a little more than N.
RenderResult RenderPreparedInMemory(const Prepared& prep, RenderFailures& failures,
                                    EngineState& state, std::vector<int16_t>& samples,
                                    RenderScratch::Impl& buffers) {
  RenderResult result;
  samples.clear();
  if (failures.Refused()) {
    result.message = kCantOpenWorkingFile;
    result.reason = failures.Text();
    return result;
  }
  result.prepared = true;
  samples.reserve(static_cast<size_t>(prep.N));
  RenderBlocks(prep, failures, state, {}, buffers, result, [&](const int16_t* block, size_t count) {
    samples.insert(samples.end(), block, block + count);
    return true;
  });
  result.ok = !failures.Any();
  result.reason = failures.Text();
  if (result.ok) state.WavUpToDate = true;
  return result;
}

RenderResult Render(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
                    const std::string& path, const RenderHooks& hooks,
                    RenderScratch::Impl& buffers, AtomicFileBatch* batch) {
  RenderFailures failures;
  // On the heap: the envelope sources point into the prepared copy of the table.
  const auto prep = std::make_unique<Prepared>();
  Prepare(p, envelopes, state, *prep, failures);
  return RenderPrepared(*prep, failures, state, path, hooks, buffers, AtomicFile::kMayExist, batch);
}

RenderResult CantRender(std::string reason) {
  RenderResult result;
  result.message = kCantOpenWorkingFile;
  result.reason = std::move(reason);
  return result;
}

// Turns an exception, such as a failed allocation, into a result with a reason, so that callers
// have one way to learn of failure.
template <typename Call>
RenderResult Guarded(Call&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    return CantRender(std::string("the render stopped: ") + e.what());
  } catch (...) {
    return CantRender("the render stopped");
  }
}

RenderResult NotPrepared() { return CantRender("the render was not prepared"); }

}  // namespace

// Lives on the heap behind impl_: moving a RenderJob moves the pointer alone, and the envelope
// sources in prep stay valid.
struct RenderJob::Impl {
  Prepared prep;
  RenderFailures failures;
  EngineState start;  // the state this render starts from
  bool run = false;
};

// Gives the job out once, and null for an empty or used one. It is marked before the render
// starts, so a failed run cannot be repeated either: running changes the envelopes and generator
// in start. The flag is a plain bool, so threads must not claim the same job at once.
RenderJob::Impl* RenderJob::Claim() {
  if (!impl_ || impl_->run) return nullptr;
  impl_->run = true;
  return impl_.get();
}

RenderJob::RenderJob() = default;
RenderJob::RenderJob(RenderJob&&) noexcept = default;
RenderJob& RenderJob::operator=(RenderJob&&) noexcept = default;
RenderJob::~RenderJob() = default;

uint64_t RenderJob::draws() const {
  return impl_ ? RenderDraws(impl_->prep, impl_->failures, impl_->start) : 0;
}

int64_t RenderJob::samples() const {
  return impl_ && !impl_->failures.Refused() ? impl_->prep.N : 0;
}

// Splits a render so that jobs prepared in turn can run in any order, or side by side with a
// scratch each, and still give the samples of renders run one after another. Jobs of 1000, 0 and
// 500 draws start 0, 1000 and 1000 numbers on, and leave the caller's generator at 1500.
RenderJob PrepareRender(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state) {
  RenderJob job;
  job.impl_ = std::make_unique<RenderJob::Impl>();
  RenderJob::Impl& impl = *job.impl_;
  Prepare(p, envelopes, state, impl.prep, impl.failures);
  // Copied after Prepare, to hold the envelopes it set, and before the discard, so that the job
  // starts at its own first number.
  impl.start = state;
  state.random.Discard(job.draws());
  return job;
}

RenderResult RunRender(RenderJob& job, const std::string& path, const RenderHooks& hooks) {
  return Guarded([&] {
    // Built inside Guarded, so that failing to allocate it gives a result too.
    RenderScratch scratch;
    return RunRender(job, path, hooks, scratch);
  });
}

RenderResult RunRender(RenderJob& job, const std::string& path, const RenderHooks& hooks,
                       RenderScratch& scratch, AtomicFile::Target target, AtomicFileBatch* batch) {
  RenderJob::Impl* impl = job.Claim();
  if (impl == nullptr) return NotPrepared();
  return Guarded([&] {
    return RenderPrepared(impl->prep, impl->failures, impl->start, path, hooks, *scratch.impl_,
                          target, batch);
  });
}

void NotPutInPlace(RenderResult& result, const std::string& error) {
  result.ok = false;
  // An error already in the reason is not added again: "a" with "b" becomes "a; b", and a second
  // "b" leaves it so. ok is cleared in either case.
  if (result.reason.find(error) != std::string::npos) return;
  result.reason += result.reason.empty() ? error : "; " + error;
}

RenderResult RunRenderInMemory(RenderJob& job, std::vector<int16_t>& samples,
                               RenderScratch& scratch) {
  RenderJob::Impl* impl = job.Claim();
  if (impl == nullptr) {
    // Cleared so that samples of an earlier render are not taken for this one's.
    samples.clear();
    return NotPrepared();
  }
  return Guarded([&] {
    return RenderPreparedInMemory(impl->prep, impl->failures, impl->start, samples, *scratch.impl_);
  });
}

// The highest level among the ticked sections, squared as the noise bands square theirs for their
// gain. Levels 50 on, 80 off and 60 on give 3600; with nothing ticked the result is 0. Prepare
// uses it as the clip level when distortion is on.
int LoudestSectionGain(const SoundParameters& p) {
  int loudest = 0;
  for (int i = 0; i < kLevelCount; ++i) {
    const int level = p.sliLev[static_cast<size_t>(i)];
    if (Ticked(p.chkOn[static_cast<size_t>(i)]) && level > loudest) loudest = level;
  }
  return loudest * loudest;
}

RenderResult RenderSound(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
                         const std::string& path, const RenderHooks& hooks) {
  return Guarded([&] {
    RenderScratch scratch;
    return RenderSound(p, envelopes, state, path, hooks, scratch);
  });
}

RenderResult RenderSound(SoundParameters& p, const EnvelopeTable& envelopes, EngineState& state,
                         const std::string& path, const RenderHooks& hooks,
                         RenderScratch& scratch, AtomicFileBatch* batch) {
  // Prepares and runs in one go on the caller's state, so the generator and envelopes move on as
  // the blocks are rendered, with no job in between.
  return Guarded([&] { return Render(p, envelopes, state, path, hooks, *scratch.impl_, batch); });
}

}  // namespace boomforge
