#include "platform/audio_output.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <memory>
#include <vector>

namespace boomforge {
namespace {

constexpr SDL_AudioFormat kDeviceFormat = AUDIO_S16SYS;
constexpr Uint8 kDeviceChannels = 1;
constexpr Uint16 kDeviceBufferFrames = 1024;

struct WavFree {
  void operator()(Uint8* data) const { SDL_FreeWAV(data); }
};
struct StreamFree {
  void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

// The samples of a WAV in the device's format; false (with SDL's error) on failure.
bool ConvertToDevice(const SDL_AudioSpec& spec, const Uint8* data, Uint32 length,
                     std::vector<Uint8>& out) {
  std::unique_ptr<SDL_AudioStream, StreamFree> stream(
      SDL_NewAudioStream(spec.format, spec.channels, spec.freq, kDeviceFormat, kDeviceChannels,
                         AudioOutput::kDeviceRate));
  if (!stream) return false;
  if (length > static_cast<Uint32>(SDL_MAX_SINT32)) {
    SDL_SetError("WAV file too large");
    return false;
  }
  if (SDL_AudioStreamPut(stream.get(), data, static_cast<int>(length)) != 0) return false;
  if (SDL_AudioStreamFlush(stream.get()) != 0) return false;
  out.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream.get())));
  if (out.empty()) return true;
  const int got = SDL_AudioStreamGet(stream.get(), out.data(), static_cast<int>(out.size()));
  if (got < 0) return false;
  out.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace

AudioOutput::~AudioOutput() {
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
    audioStarted_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = kDeviceFormat;
  want.channels = kDeviceChannels;
  want.samples = kDeviceBufferFrames;
  want.callback = nullptr;  // fed with SDL_QueueAudio
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return device_ != 0;
}

bool AudioOutput::Play(const std::filesystem::path& wavFile) {
  Stop();
  lastError_.clear();
  const auto fail = [this] {
    lastError_ = SDL_GetError();
    if (lastError_.empty()) lastError_ = "cannot play";
    return false;
  };

  if (!OpenDevice()) {
    fail();
    lastError_ = "no audio device: " + lastError_;
    return false;
  }

  SDL_AudioSpec spec{};
  Uint8* raw = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(wavFile.c_str(), &spec, &raw, &length) == nullptr) return fail();
  const std::unique_ptr<Uint8, WavFree> data(raw);

  const bool deviceFormat = spec.format == kDeviceFormat && spec.channels == kDeviceChannels &&
                            spec.freq == kDeviceRate;
  std::vector<Uint8> converted;
  const Uint8* samples = data.get();
  Uint32 bytes = length;
  if (!deviceFormat) {
    if (!ConvertToDevice(spec, data.get(), length, converted)) return fail();
    samples = converted.data();
    bytes = static_cast<Uint32>(converted.size());
  }
  if (bytes > 0 && SDL_QueueAudio(device_, samples, bytes) != 0) return fail();
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Stop() {
  if (device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);
  SDL_ClearQueuedAudio(device_);
}

bool AudioOutput::Busy() const {
  return device_ != 0 && SDL_GetQueuedAudioSize(device_) > 0;
}

}  // namespace boomforge
