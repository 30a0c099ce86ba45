// SPDX-License-Identifier: MIT
#pragma once

namespace boomforge {

// Number of colours of the primary screen: 2 ^ depth. The environment
// variable BOOMFORGE_COLOURS, when it holds a number, overrides it.
long DisplayColourCount();

// Displays of 300 colours or fewer get the grey scheme.
inline bool UsesGreyScheme(long colours) { return colours <= 300; }

}  // namespace boomforge
