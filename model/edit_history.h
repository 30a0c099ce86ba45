// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "model/envelope.h"
#include "model/sound_parameters.h"

namespace boomforge {

inline constexpr std::size_t kEditHistorySteps = 500;

// The states of the sound being edited, oldest first: its parameters, its
// envelopes (not the clipboard) and the caption that names it. Record adds the
// state after one complete edit; Undo and Redo step through the states kept.
// A state shares whatever did not change with the state before it (the
// parameters, each envelope row, the comment), so a step costs what it changed.
class EditHistory {
 public:
  explicit EditHistory(std::size_t maxSteps = kEditHistorySteps);

  // Starts over from this state, with nothing to undo or redo.
  void Reset(const SoundParameters& sound, const EnvelopeTable& envelopes,
             std::string_view caption);

  // The state after an edit. A state equal to the current one is no step
  // (false). Otherwise the redo branch is dropped, and the oldest step when
  // more than maxSteps would be kept.
  bool Record(const SoundParameters& sound, const EnvelopeTable& envelopes,
              std::string_view caption);

  // Replaces the current state without making a step (the redo branch stays).
  void Amend(const SoundParameters& sound, const EnvelopeTable& envelopes,
             std::string_view caption);

  // Writes the state before / after the current one into the arguments;
  // false (and nothing written) when there is none. The clipboard is kept.
  bool Undo(SoundParameters& sound, EnvelopeTable& envelopes, std::string& caption);
  bool Redo(SoundParameters& sound, EnvelopeTable& envelopes, std::string& caption);

  bool CanUndo() const { return current_ > 0; }
  bool CanRedo() const { return current_ + 1 < states_.size(); }
  std::size_t UndoSteps() const { return current_; }
  std::size_t RedoSteps() const { return states_.size() - current_ - 1; }

  // Writes the current state into the arguments.
  void Current(SoundParameters& sound, EnvelopeTable& envelopes, std::string& caption) const;

 private:
  struct State {
    std::shared_ptr<const SoundParameters> sound;  // its comment is empty: see comment
    std::shared_ptr<const std::string> comment;
    std::array<std::shared_ptr<const EnvelopeRow>, kEnvelopeCount> rows;
    std::string caption;
  };

  // The state of the arguments, sharing what equals `like`.
  static State Make(const SoundParameters& sound, const EnvelopeTable& envelopes,
                    std::string_view caption, const State* like);
  static bool Same(const State& state, const SoundParameters& sound, const EnvelopeTable& envelopes,
                   std::string_view caption);
  static void Write(const State& state, SoundParameters& sound, EnvelopeTable& envelopes,
                    std::string& caption);

  std::size_t maxSteps_;
  std::deque<State> states_;
  std::size_t current_ = 0;
};

}  // namespace boomforge
