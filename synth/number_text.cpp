/*
 * Accepts a text as a number only when the number fills it, blanks at the ends aside. NumberLength
 * measures the syntax without converting, and WholeTextNumber compares that length with the
 * trimmed text before it asks LeadingNumber for the value.
 */
#include "synth/number_text.h"

#include <cmath>

#include "model/sound_parameters.h"

namespace boomforge {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of text, 0 when there is none.
size_t NumberLength(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // A sign or a point alone is no number, while "5." and ".5" both pass.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // The exponent counts only with a digit in it: "2e" has length 1, so the whole text is
    // refused.
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

std::optional<double> WholeTextNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  const size_t length = NumberLength(text);
  if (length == 0 || length != text.size()) return std::nullopt;
  const double value = LeadingNumber(text);
  // Correct syntax such as "1e999" can still exceed the range of a double.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace boomforge
