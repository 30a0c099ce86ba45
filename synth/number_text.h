#pragma once

#include <optional>
#include <string_view>

namespace boomforge {

// The value of a text that is a number from end to end (blanks around it
// allowed): optional sign, digits, optional fraction, optional exponent.
std::optional<double> WholeTextNumber(std::string_view text);

}  // namespace boomforge
