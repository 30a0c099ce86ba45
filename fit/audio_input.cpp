// SPDX-License-Identifier: MIT
#include "fit/audio_input.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace boomforge {
namespace {

// Silence is anything below -60 dBFS: below that a recording's noise floor begins.
constexpr float kSilence = 0.001f;
// Only this much is ever read, so that a huge or endless file cannot take the memory.
constexpr double kReadLimitSeconds = kLongestTargetSeconds + 1.0;

// Lets unique_ptr close the file on every return path. unique_ptr doesn't call it for a null
// handle.
struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

// Takes the samples by value so that their memory can be released halfway. The steps depend on
// their order: mix to mono, resample, limit, trim silence, then check the length. On failure ok
// isn't set and error says why.
TargetAudio PrepareTargetAudio(std::vector<float> interleaved, int channels, int sampleRate) {
  TargetAudio out;
  if (channels < 1 || sampleRate < 1) {
    out.error = "not audio";
    return out;
  }
  // Integer division drops an incomplete last frame, so the loop never reads past the end.
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += interleaved[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
    mono[i] = static_cast<float>(sum / channels);
  }
  // clear alone would keep the capacity; shrink_to_fit asks for it back before the resampler needs
  // its own buffer.
  interleaved.clear();
  interleaved.shrink_to_fit();

  if (sampleRate != kFitSampleRate && !mono.empty()) {
    const double ratio = static_cast<double>(kFitSampleRate) / sampleRate;
    // Room for the rounded-up length plus 16 spare frames: 1000 frames at ratio 2 get 2016. The
    // resize after the call cuts this to what was really produced.
    std::vector<float> resampled(static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(frames);
    data.data_out = resampled.data();
    data.output_frames = static_cast<long>(resampled.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    const int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
    if (error != 0) {
      out.error = std::string("cannot resample: ") + src_strerror(error);
      return out;
    }
    resampled.resize(static_cast<size_t>(data.output_frames_gen));
    mono = std::move(resampled);
  }

  for (float& s : mono) {
    // This has to precede the clamp, which would let NaN through because every comparison with it
    // is false.
    if (!std::isfinite(s)) s = 0;
    // Clamping after resampling also catches peaks that the sinc filter pushes past full scale.
    // The upper limit is the largest 16-bit sample.
    s = std::clamp(s, -1.0f, 32767.0f / 32768.0f);
  }
  const auto first = std::find_if(mono.begin(), mono.end(), [](float s) { return std::fabs(s) >= kSilence; });
  if (first == mono.end()) {
    out.error = "the sound is silent";
    return out;
  }
  mono.erase(mono.begin(), first);
  const auto last = std::find_if(mono.rbegin(), mono.rend(), [](float s) { return std::fabs(s) >= kSilence; });
  // base() points just past the last loud sample, so that sample stays. The search can't fail, as
  // the first sample is loud by now. Quiet stretches inside the sound are kept.
  mono.erase(last.base(), mono.end());

  // Both length limits count from the first loud sample, since the silence is already gone.
  const size_t longest = static_cast<size_t>(kLongestTargetSeconds * kFitSampleRate);
  if (mono.size() > longest) {
    out.notice = "the sound is longer than " + SecondsText(kLongestTargetSeconds) + "; only its first " +
                 SecondsText(kLongestTargetSeconds) + " are fitted";
    mono.resize(longest);
  }
  if (mono.size() < static_cast<size_t>(kShortestTargetSeconds * kFitSampleRate)) {
    out.error = "the sound is too short (" + SecondsText(static_cast<double>(mono.size()) / kFitSampleRate) +
                " after its leading silence; at least " + SecondsText(kShortestTargetSeconds) + " is needed)";
    return out;
  }
  out.samples = std::move(mono);
  out.ok = true;
  return out;
}

TargetAudio LoadTargetAudio(const std::string& path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) {
    TargetAudio out;
    // With no handle to ask, sf_strerror(nullptr) gives the reason the open failed.
    out.error = "not an audio file: " + path + " (" + sf_strerror(nullptr) + ")";
    return out;
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
    TargetAudio out;
    out.error = "not an audio file: " + path;
    return out;
  }
  const sf_count_t limit = static_cast<sf_count_t>(kReadLimitSeconds * info.samplerate);
  const sf_count_t frames = std::min(info.frames, limit);
  std::vector<float> interleaved(static_cast<size_t>(frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), frames);
  // A read may return fewer frames than asked for; the unread zeros are cut off, and a negative
  // count becomes an empty sound.
  interleaved.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * static_cast<size_t>(info.channels));
  const bool cut = info.frames > limit;
  TargetAudio out = PrepareTargetAudio(std::move(interleaved), info.channels, info.samplerate);
  // Trimming can bring a cut file under the limit, so that PrepareTargetAudio sets no notice; the
  // user is told here instead.
  if (out.ok && cut && out.notice.empty()) {
    out.notice = "the sound is longer than " + SecondsText(kLongestTargetSeconds) + "; only its first " +
                 SecondsText(kLongestTargetSeconds) + " are fitted";
  }
  return out;
}

}  // namespace boomforge
