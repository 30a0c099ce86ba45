// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace boomforge {

struct PlaybackState;

// Plays WAV files in the background through SDL's audio subsystem, which is
// started on the first Play and shut down with the object. One sound at a
// time: a new Play ends the one that is playing. The file is read a piece at
// a time while it plays, so a sound of any length takes little memory.
class AudioOutput {
 public:
  static constexpr int kDeviceRate = 44100;  // mono, 16-bit: what the renderer writes

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Starts playing wavFile without waiting. False when there is no audio
  // device or the file is missing or not a WAV file; nothing plays then.
  bool Play(const std::filesystem::path& wavFile);

  // Ends the sound that is playing, if any.
  void Stop();

  // Whether samples are still waiting to be played.
  bool Busy() const;

  // Why the last Play failed ("" after a Play that worked); "no audio device: ..."
  // when the device could not be opened.
  const std::string& LastError() const { return lastError_; }

 private:
  bool OpenDevice();

  bool audioStarted_ = false;
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 when closed
  std::unique_ptr<PlaybackState> state_;  // shared with SDL's audio thread
  std::string lastError_;
};

}  // namespace boomforge
