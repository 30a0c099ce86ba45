// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "platform/atomic_file.h"

namespace boomforge {

// What a candidate folder's name starts with, in /dev/shm or the temporary folder.
inline constexpr const char* kCandidateFolderPrefix = "boomforge-fit";

// Removes the candidate folders that killed fits left behind.
void RemoveStaleCandidateFolders();

// Renders candidate sounds with the program's own renderer into memory of its own (one per thread).
// Every render starts from a fresh engine state, so a candidate sounds the same whenever it is
// rendered and the program's random generator is never touched.
class CandidateRenderer {
 public:
  CandidateRenderer();
  ~CandidateRenderer();
  CandidateRenderer(const CandidateRenderer&) = delete;
  CandidateRenderer& operator=(const CandidateRenderer&) = delete;

  // The samples as floats (16-bit value / 32768); false when the render failed.
  bool Render(const SoundParameters& p, const EnvelopeTable& envelopes, std::vector<float>& samples);

 private:
  std::unique_ptr<ScratchFolder> folder_;  // private to this renderer
  std::vector<unsigned char> bytes_;
};

}  // namespace boomforge
