#pragma once

#include <random>

namespace boomforge {

// A uniform number in [0, 1): one 32-bit draw over 2^32.
inline double DrawUniform(std::mt19937& random) {
  return static_cast<double>(random()) / 4294967296.0;
}

}  // namespace boomforge
