// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/sound_parameters.h"

namespace boomforge {

inline constexpr int kEnvelopeCount = 7;    // envelopes 1..7; row 0 is unused
inline constexpr int kEnvelopeSlots = 19;   // slots 0..18
inline constexpr int kMaxEnvelopePoints = 18;
inline constexpr double kEndMark = -1.0;    // time of the slot that ends a row

// Envelope numbers.
enum Envelope : int {
  kEnvTone = 1,
  kEnvNoise = 2,
  kEnvOvertoneA = 3,
  kEnvOvertoneB = 4,
  kEnvBand1 = 5,
  kEnvBand2 = 6,
  kEnvFilter = 7,
};

struct EnvelopePoint {
  double time = 0;   // samples at 44100 per second, before stretching
  double level = 0;  // percent
  bool operator==(const EnvelopePoint&) const = default;
};

using EnvelopeRow = std::array<EnvelopePoint, kEnvelopeSlots>;

// EnvelopePoints: 8 rows of 19 slots, row 0 unused; a negative time ends a row.
// ClipboardPoints sits beside it for Copy and Paste.
struct EnvelopeTable {
  std::array<EnvelopeRow, kEnvelopeCount + 1> EnvelopePoints{};
  EnvelopeRow ClipboardPoints{};
  bool clipboardFilled = false;  // Paste is available once Copy has run

  EnvelopeRow& Row(int e) { return EnvelopePoints.at(static_cast<size_t>(e)); }
  const EnvelopeRow& Row(int e) const { return EnvelopePoints.at(static_cast<size_t>(e)); }
  bool operator==(const EnvelopeTable&) const = default;
};

// Fills row e from an envelope text ("0,100 100,30 200,0"). Writes only the
// slots the text names, plus the end mark; points beyond the 18th are dropped.
void ParseEnvelope(EnvelopeTable& table, int e, std::string_view text);

// The envelope text of row e: "t,l " per point, whole numbers, halves away
// from zero; empty when the row starts with its end mark.
std::string FormatEnvelope(const EnvelopeTable& table, int e);

// Index of the end-mark slot of row e (the number of points), at most 18.
int EndMarkSlot(const EnvelopeRow& row);

// The contents the window writes when it opens.
void SetStartupEnvelopes(EnvelopeTable& table);

// Menu commands on one row.
void CopyEnvelope(EnvelopeTable& table, int e);
void PasteEnvelope(EnvelopeTable& table, int e);  // no effect before the first Copy
void ResetEnvelope(EnvelopeTable& table, int e);

// Whether envelope e belongs to a section that is switched on (value exactly 1).
bool EnvelopeInUse(const SoundParameters& p, int e);

}  // namespace boomforge
