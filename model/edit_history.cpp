// SPDX-License-Identifier: MIT
#include "model/edit_history.h"

#include <algorithm>
#include <utility>

namespace boomforge {
namespace {

// Every parameter but the comment, by the table that describes them.
bool SameButComment(const SoundParameters& a, const SoundParameters& b) {
  for (const ParameterInfo& info : ParameterTable()) {
    switch (info.kind) {
      case ParamKind::Text:
        // The comment is recognised by its address within a, not by a name, so a must be the same
        // object whose text is read here.
        if (&info.TextValue(a) != &a.comment && info.TextValue(a) != info.TextValue(b))
          return false;
        break;
      // Envelopes live in EnvelopeTable and are compared row by row by the callers.
      case ParamKind::Envelope: break;
      default:
        if (info.IntValue(a) != info.IntValue(b)) return false;
    }
  }
  return true;
}

}  // namespace

// A limit of 0 is raised to 1. The Reset here stores a first state, so states_ is never empty and
// current_ always names a valid element.
EditHistory::EditHistory(std::size_t maxSteps) : maxSteps_(std::max<std::size_t>(maxSteps, 1)) {
  Reset(SoundParameters{}, EnvelopeTable{}, {});
}

// Compares the comment, the parameters and each row separately with like, and takes over its
// pointer where they are equal. Sharing is sound because the pointed-to values are const: a later
// edit makes a new object instead of changing one that another state holds. With a null like,
// everything is copied.
EditHistory::State EditHistory::Make(const SoundParameters& sound, const EnvelopeTable& envelopes,
                                     std::string_view caption, const State* like) {
  State state;
  if (like && *like->comment == sound.comment) {
    state.comment = like->comment;
  } else {
    state.comment = std::make_shared<const std::string>(sound.comment);
  }
  if (like && SameButComment(*like->sound, sound)) {
    state.sound = like->sound;
  } else {
    auto copy = std::make_shared<SoundParameters>(sound);
    // The text is held once, in state.comment. Clearing it here also keeps a long comment from
    // being duplicated whenever some other parameter changes.
    std::string().swap(copy->comment);  // its storage too, which plain assignment keeps
    state.sound = std::move(copy);
  }
  // Envelopes are numbered from 1 but stored from 0, so envelope 7 is in rows[6].
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    auto& row = state.rows[static_cast<std::size_t>(e - 1)];
    const EnvelopeRow& now = envelopes.Row(e);
    if (like && *like->rows[static_cast<std::size_t>(e - 1)] == now) {
      row = like->rows[static_cast<std::size_t>(e - 1)];
    } else {
      row = std::make_shared<const EnvelopeRow>(now);
    }
  }
  state.caption = caption;
  return state;
}

// Row equality covers all 19 slots, so a difference behind the end mark also counts as a change.
bool EditHistory::Same(const State& state, const SoundParameters& sound,
                       const EnvelopeTable& envelopes, std::string_view caption) {
  if (state.caption != caption || *state.comment != sound.comment ||
      !SameButComment(*state.sound, sound))
    return false;
  for (int e = 1; e <= kEnvelopeCount; ++e)
    if (*state.rows[static_cast<std::size_t>(e - 1)] != envelopes.Row(e)) return false;
  return true;
}

void EditHistory::Write(const State& state, SoundParameters& sound, EnvelopeTable& envelopes,
                        std::string& caption) {
  sound = *state.sound;
  // The stored parameters carry an empty comment, so it must be put back after the assignment
  // above, not before.
  sound.comment = *state.comment;
  for (int e = 1; e <= kEnvelopeCount; ++e)
    envelopes.Row(e) = *state.rows[static_cast<std::size_t>(e - 1)];
  caption = state.caption;
}

void EditHistory::Reset(const SoundParameters& sound, const EnvelopeTable& envelopes,
                        std::string_view caption) {
  states_.clear();
  states_.push_back(Make(sound, envelopes, caption, nullptr));
  current_ = 0;
}

bool EditHistory::Record(const SoundParameters& sound, const EnvelopeTable& envelopes,
                         std::string_view caption) {
  const State& now = states_[current_];
  if (Same(now, sound, envelopes, caption)) return false;
  // Built before the erase, while the current state is there to share from.
  State next = Make(sound, envelopes, caption, &now);
  // After two undos from state 5, current_ is 3, so states 4 and 5 go and the new one becomes
  // state 4.
  states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, states_.end());
  states_.push_back(std::move(next));
  // The limit counts steps, and n steps need n + 1 states. With a limit of 2, a fourth state
  // pushes out the oldest, which leaves three.
  if (states_.size() > maxSteps_ + 1) states_.pop_front();
  current_ = states_.size() - 1;
  return true;
}

void EditHistory::Amend(const SoundParameters& sound, const EnvelopeTable& envelopes,
                        std::string_view caption) {
  State& now = states_[current_];
  if (Same(now, sound, envelopes, caption)) return;
  // Make returns a complete new state before the assignment replaces now, so it can share from the
  // very state being replaced.
  now = Make(sound, envelopes, caption, &now);
}

bool EditHistory::Undo(SoundParameters& sound, EnvelopeTable& envelopes, std::string& caption) {
  if (!CanUndo()) return false;
  // The index moves first, so the state written is the one before the current one, and it stays in
  // the deque for Redo.
  Write(states_[--current_], sound, envelopes, caption);
  return true;
}

bool EditHistory::Redo(SoundParameters& sound, EnvelopeTable& envelopes, std::string& caption) {
  if (!CanRedo()) return false;
  Write(states_[++current_], sound, envelopes, caption);
  return true;
}

void EditHistory::Current(SoundParameters& sound, EnvelopeTable& envelopes,
                          std::string& caption) const {
  Write(states_[current_], sound, envelopes, caption);
}

}  // namespace boomforge
