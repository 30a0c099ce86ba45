// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace boomforge {

// Semitone ratio and the frequency of note number 0.
inline constexpr double kSemitone = 1.0594631;
inline constexpr double kNoteZeroHz = 8.1757989;

// The untuned frequency of a frequency box: a number of Hz, or a note name
// ("C#3", "A3+50") which is then rewritten in the box as Hz with two decimals.
// Nothing (and the box unchanged) for a note name without octave digits.
std::optional<double> UntunedFrequency(std::string& box);

// 1.0594631 ^ Tuning; nothing when the Tuning text is not a number.
std::optional<double> TuningFactor(std::string_view masterTune);

}  // namespace boomforge
