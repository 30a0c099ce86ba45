// SPDX-License-Identifier: MIT
#include "synth/frequency_text.h"

#include <cmath>
#include <cstdio>

#include "model/sound_parameters.h"

namespace boomforge {
namespace {

// Takes ASCII digits whatever the locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Note number of a note letter in octave 3, or -1 for any other character.
int NoteNumber(char c) {
  switch (c) {
    case 'c': case 'C': return 60;
    case 'd': case 'D': return 62;
    case 'e': case 'E': return 64;
    case 'f': case 'F': return 65;
    case 'g': case 'G': return 67;
    case 'a': case 'A': return 69;
    case 'b': case 'B': return 71;
    default: return -1;
  }
}

}  // namespace

std::optional<double> UntunedFrequency(std::string& box) {
  // An empty box has no note letter and goes down the number path.
  const int letter = box.empty() ? -1 : NoteNumber(box[0]);
  if (letter < 0) {
    const double f = LeadingNumber(box);
    if (!std::isfinite(f)) return std::nullopt;
    return f;
  }

  // The two blanks keep s[1] readable for a lone letter and keep substr(j + 1) in range when the
  // digits end the box.
  const std::string s = box + "  ";
  double n = letter;
  // Only the second character counts as a flat, so "b3" stays at 71 while "Bb3" gives 70.
  if (s[1] == 'b') n = n - 1;
  if (s[1] == '#') n = n + 1;
  size_t i = 1;
  while (i < s.size() && !(IsDigit(s[i]) || s[i] == '+' || s[i] == '-')) ++i;
  if (i >= s.size()) return std::nullopt;
  size_t j = i + 1;
  while (j < s.size() && IsDigit(s[j])) ++j;
  const double octave = LeadingNumber(std::string_view(s).substr(i, j - i));
  const double cents = LeadingNumber(std::string_view(s).substr(j + 1));
  // "A3+50" gives 69 + 12 * 0 + 0.5 = 69.5; "A4" gives 81.
  n = n + 12 * (octave - 3) + cents / 100;
  const double f = kNoteZeroHz * std::pow(kSemitone, n);
  // A long octave can overflow pow, so this check comes before the box is rewritten.
  if (!std::isfinite(f)) return std::nullopt;
  char text[400];  // room for the largest double with two decimals
  std::snprintf(text, sizeof text, "%.2f", f);
  box = text;
  // The caller gets the unrounded value; only the box text is rounded.
  return f;
}

std::optional<double> TuningFactor(std::string_view masterTune) {
  const std::optional<double> t = WholeTextNumber(masterTune);
  if (!t) return std::nullopt;
  // A tuning of 12 gives about 2, one octave up, and 0 gives 1.
  const double factor = std::pow(kSemitone, *t);
  if (!std::isfinite(factor)) return std::nullopt;
  return factor;
}

}  // namespace boomforge
