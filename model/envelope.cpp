// SPDX-License-Identifier: MIT
#include "model/envelope.h"

#include <cmath>
#include <cstdio>

namespace boomforge {
namespace {

// Converts envelope rows to and from text, fills them with default shapes, and copies them through
// the table's clipboard. A row has no stored length: the first negative time ends it, so code that
// writes points must also place the end mark. Slots behind the mark keep their old contents. Rows
// are reached through EnvelopeTable::Row, which throws for a number outside the table.
constexpr double kFilterTopTime = 442000;

// A whole number as the file writes it: no sign for positives, no leading zeros.
std::string WholeNumberText(double value) {
  const double rounded = std::round(value);  // halves away from zero
  // The limit stays below the range of long long, about 9.22e18. Going through an integer also
  // turns negative zero into "0".
  if (std::fabs(rounded) < 9.0e18) return std::to_string(std::llround(rounded));
  // The largest finite double has 309 digits, so it fits.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  return buffer;
}

void SetFilterStartup(EnvelopeRow& row) {
  row[0] = {0, 100};
  row[1] = {kFilterTopTime, 100};
  row[2] = {kFilterTopTime, 0};
  row[3].time = kEndMark;
}

// Three points (0, 100), (a, middle), (b, 0) and the end mark in slots 0 to 3.
void SetThreePoints(EnvelopeRow& row, double a, double middle, double b) {
  row[0] = {0, 100};
  row[1] = {a, middle};
  row[2] = {b, 0};
  row[3].time = kEndMark;
}

}  // namespace

// A comma ends a time and a space ends a point. In "0,100 100,30 200,0" the two spaces bring n to
// 2, the last level is stored after the loop, and the end mark goes into slot 3.
void ParseEnvelope(EnvelopeTable& table, int e, std::string_view text) {
  EnvelopeRow& row = table.Row(e);
  size_t n = 0;
  size_t fieldStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',') {
      row[n].time = LeadingNumber(text.substr(fieldStart, i - fieldStart));
      fieldStart = i + 1;
    } else if (c == ' ') {
      row[n].level = LeadingNumber(text.substr(fieldStart, i - fieldStart));
      fieldStart = i + 1;
      ++n;
      // Eighteen points use slots 0 to 17, which leaves slot 18 for the mark. Returning here also
      // keeps n + 1 within the row below.
      if (n == kMaxEnvelopePoints) {
        // The row is full: the end mark takes the last slot and the rest is dropped.
        row[n].time = kEndMark;
        return;
      }
    }
  }
  row[n].level = LeadingNumber(text.substr(fieldStart));
  row[n + 1].time = kEndMark;
}

std::string FormatEnvelope(const EnvelopeTable& table, int e) {
  const EnvelopeRow& row = table.Row(e);
  std::string text;
  for (int i = 0; i < kMaxEnvelopePoints && row[static_cast<size_t>(i)].time >= 0; ++i) {
    const EnvelopePoint& point = row[static_cast<size_t>(i)];
    text += WholeNumberText(point.time);
    text += ',';
    text += WholeNumberText(point.level);
    text += ' ';
  }
  return text;
}

// The bound is tested before the slot is read, so a row without a negative time among its first 18
// slots gives 18.
int EndMarkSlot(const EnvelopeRow& row) {
  int i = 0;
  while (i < kMaxEnvelopePoints && row[static_cast<size_t>(i)].time >= 0) ++i;
  return i;
}

void SetStartupEnvelopes(EnvelopeTable& table) {
  for (int e = 1; e <= 6; ++e) {
    // Higher numbers get shorter shapes: envelope 1 has its points at 3500 and 8750, envelope 6 at
    // 1000 and 2500.
    const double scale = 1.0 - e / 8.0;
    SetThreePoints(table.Row(e), scale * 4000, 20, scale * 10000);
  }
  // Replaces the shape the loop has just given this row, so it must come after it.
  SetThreePoints(table.Row(kEnvNoise), 1000, 10, 3000);
  SetFilterStartup(table.Row(kEnvFilter));
}

void CopyEnvelope(EnvelopeTable& table, int e) {
  table.ClipboardPoints = table.Row(e);
  table.clipboardFilled = true;
}

void PasteEnvelope(EnvelopeTable& table, int e) {
  if (table.clipboardFilled) table.Row(e) = table.ClipboardPoints;
}

void ResetEnvelope(EnvelopeTable& table, int e) {
  if (e == kEnvFilter) {
    SetFilterStartup(table.Row(e));
    return;
  }
  // The noise envelope has no case of its own here, so it gets 4500 and 9000, not its startup
  // times.
  const double scale = 1.0 - e / 8.0;
  SetThreePoints(table.Row(e), scale * 6000, 30, scale * 12000);
}

bool EnvelopeInUse(const SoundParameters& p, int e) {
  switch (e) {
    case kEnvTone: return p.chkOn[kSectionTone] == 1;
    case kEnvNoise: return p.chkOn[kSectionNoise] == 1;
    case kEnvOvertoneA:
    case kEnvOvertoneB: return p.chkOn[kSectionOvertones] == 1;
    case kEnvBand1: return p.chkOn[kSectionBand1] == 1;
    case kEnvBand2: return p.chkOn[kSectionBand2] == 1;
    // One filter envelope serves two switches, so either of them puts it in use.
    case kEnvFilter: return p.MasterFilter == 1 || p.chkOFilter == 1;
    default: return false;
  }
}

}  // namespace boomforge
