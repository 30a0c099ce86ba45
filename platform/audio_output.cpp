// SPDX-License-Identifier: MIT
#include "platform/audio_output.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/wav_stream.h"

namespace boomforge {
namespace {

// Plays one WAV file at a time through a single SDL device that takes 16-bit mono sound. Play
// prepares the file and any converter in a fresh PlaybackState, then swaps them into the one that
// SDL's audio thread reads. There Fill pulls bytes through ReadSource, by way of the converter
// when there is one, and clears playing at the end, which Busy reports. Code outside the callback
// reads or changes that shared state under the device lock, which SDL holds while the callback
// runs.
constexpr SDL_AudioFormat kDeviceFormat = AUDIO_S16SYS;
constexpr Uint8 kDeviceChannels = 1;
// 1024 frames at 44100 Hz last about 23 ms and take 2048 bytes.
constexpr Uint16 kDeviceBufferFrames = 1024;
// Bytes read from the file at a time when its samples must be converted.
constexpr size_t kPieceBytes = 16384;
// Codings that are not streamed (ADPCM, A-law, ...) are decoded whole, so
// only small files of that kind are played.
constexpr uint64_t kMaxDecodedFileBytes = 8u * 1024 * 1024;

struct WavFree {
  void operator()(Uint8* data) const { SDL_FreeWAV(data); }
};
struct StreamFree {
  void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

// WAV samples are little-endian on any machine, hence LSB here but native order in kDeviceFormat.
// On a little-endian machine the two 16-bit values are equal, so such samples may need no
// conversion.
SDL_AudioFormat SdlFormat(WavStream::Format format) {
  switch (format) {
    case WavStream::Format::Unsigned8:
      return AUDIO_U8;
    case WavStream::Format::Signed16:
      return AUDIO_S16LSB;
    case WavStream::Format::Signed32:
      return AUDIO_S32LSB;
    case WavStream::Format::Float32:
      return AUDIO_F32LSB;
  }
  return AUDIO_S16LSB;
}

}  // namespace

// What the audio thread plays; guarded by SDL_LockAudioDevice.
struct PlaybackState {
  bool playing = false;
  bool sourceEnded = false;
  std::unique_ptr<WavStream> wav;            // streamed samples, or
  std::unique_ptr<Uint8, WavFree> decoded;  // a small file decoded whole
  Uint32 decodedLength = 0;
  Uint32 decodedAt = 0;
  std::unique_ptr<SDL_AudioStream, StreamFree> converter;  // null: already in device format
  std::vector<Uint8> piece = std::vector<Uint8>(kPieceBytes);

  // A result of 0 means the end of the sound. Decoded bytes go out in even counts so that no
  // 16-bit sample is split: with 5 left, at most 4 are copied, and the last 1 then reads as 0.
  size_t ReadSource(Uint8* out, size_t bytes) {
    if (!decoded) return wav ? wav->Read(out, bytes) : 0;
    const size_t n = std::min<size_t>(bytes, decodedLength - decodedAt) & ~size_t{1};
    std::memcpy(out, decoded.get() + decodedAt, n);
    decodedAt += static_cast<Uint32>(n);
    return n;
  }

  void Reset() {
    playing = false;
    sourceEnded = false;
    wav.reset();
    decoded.reset();
    decodedLength = decodedAt = 0;
    converter.reset();
  }

  // Runs on SDL's audio thread.
  void Fill(Uint8* out, int length) {
    const auto size = static_cast<size_t>(length);
    size_t filled = 0;
    while (playing && filled < size) {
      if (!converter) {
        const size_t n = ReadSource(out + filled, size - filled);
        if (n == 0) playing = false;
        filled += n;
        continue;
      }
      // Returns 0 when the stream needs more input and a negative number on an error. New input
      // goes in only after a 0, so converted sound does not pile up.
      const int ready = SDL_AudioStreamGet(converter.get(), out + filled, static_cast<int>(size - filled));
      if (ready > 0) {
        filled += static_cast<size_t>(ready);
        continue;
      }
      if (ready < 0 || sourceEnded) {
        playing = false;
        break;
      }
      const size_t n = ReadSource(piece.data(), piece.size());
      // A failed put is treated like the end of the file. The flush releases samples the converter
      // still holds back, and the loop goes round again to collect them before playing is cleared.
      if (n == 0 || SDL_AudioStreamPut(converter.get(), piece.data(), static_cast<int>(n)) != 0) {
        sourceEnded = true;
        SDL_AudioStreamFlush(converter.get());
      }
    }
    std::memset(out + filled, 0, size - filled);  // silence, in a signed format
  }
};

namespace {

void FillCallback(void* userdata, Uint8* stream, int length) {
  static_cast<PlaybackState*>(userdata)->Fill(stream, length);
}

}  // namespace

AudioOutput::AudioOutput() : state_(std::make_unique<PlaybackState>()) {}

AudioOutput::~AudioOutput() {
  // Closed first because the callback uses state_, which is destroyed only after this body.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::OpenDevice() {
  if (device_ != 0) return true;
  if (!audioStarted_) {
    // The window program owns the signals; SDL touches audio only.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Kept apart from device_, so that a retry after a failed device open does not start the
    // subsystem again and one quit balances it.
    audioStarted_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = kDeviceFormat;
  want.channels = kDeviceChannels;
  want.samples = kDeviceBufferFrames;
  want.callback = FillCallback;
  want.userdata = state_.get();
  SDL_AudioSpec have{};
  // The last 0 allows no change of format: SDL converts for the hardware itself, and Fill can rely
  // on what want asks for. The device starts paused until Play resumes it.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return device_ != 0;
}

bool AudioOutput::Play(const std::filesystem::path& wavFile) {
  Stop();
  lastError_.clear();
  const auto fail = [this](const std::string& reason) {
    lastError_ = reason.empty() ? std::string(SDL_GetError()) : reason;
    if (lastError_.empty()) lastError_ = "cannot play";
    return false;
  };
  if (!OpenDevice()) {
    fail("");
    lastError_ = "no audio device: " + lastError_;
    return false;
  }

  // Opened outside the audio thread's lock; only the hand-over is locked.
  auto next = std::make_unique<PlaybackState>();
  next->wav = std::make_unique<WavStream>();
  SDL_AudioFormat format = kDeviceFormat;
  int channels = kDeviceChannels;
  int rate = kDeviceRate;
  const WavStream::Opened opened = next->wav->Open(wavFile.string());
  if (opened == WavStream::Opened::Ok) {
    format = SdlFormat(next->wav->format());
    channels = next->wav->channels();
    rate = next->wav->rate();
  } else if (opened == WavStream::Opened::OtherCoding &&
             next->wav->fileBytes() <= kMaxDecodedFileBytes) {
    next->wav.reset();
    SDL_AudioSpec spec{};
    Uint8* raw = nullptr;
    if (SDL_LoadWAV(wavFile.c_str(), &spec, &raw, &next->decodedLength) == nullptr) return fail("");
    next->decoded.reset(raw);
    format = spec.format;
    channels = spec.channels;
    rate = spec.freq;
  } else {
    return fail(next->wav->error());
  }
  // A 44100 Hz mono 16-bit file goes straight to the device; one at 22050 Hz gets a converter that
  // makes about two samples out of each.
  if (format != kDeviceFormat || channels != kDeviceChannels || rate != kDeviceRate) {
    next->converter.reset(SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate,
                                             kDeviceFormat, kDeviceChannels, kDeviceRate));
    if (!next->converter) return fail("");
  }

  SDL_LockAudioDevice(device_);
  std::swap(state_->wav, next->wav);
  std::swap(state_->decoded, next->decoded);
  std::swap(state_->decodedLength, next->decodedLength);
  std::swap(state_->converter, next->converter);
  state_->decodedAt = 0;
  state_->sourceEnded = false;
  state_->playing = true;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Stop() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  state_->Reset();
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 1);
}

bool AudioOutput::Busy() const {
  if (device_ == 0) return false;
  SDL_LockAudioDevice(device_);
  // Fill clears this once it finds no more data, so the last buffer may still be sounding.
  const bool playing = state_->playing;
  SDL_UnlockAudioDevice(device_);
  return playing;
}

}  // namespace boomforge
