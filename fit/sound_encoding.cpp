// SPDX-License-Identifier: MIT
#include "fit/sound_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "synth/frequency_text.h"

namespace boomforge {
namespace {

// Turns a sound into a list of numbers in [0, 1] and back. NormaliseSound prepares the settings,
// EncodeSound picks the variables of the sections and envelopes in use and keeps the sound as
// their base, Encode reads the base's values into a vector, and Decode writes a vector over a
// fresh copy of the base. Vector and variables are matched by position alone, so their order has
// to stay the same from one call to the next.
constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 18000.0;
// One is the reciprocal of the other, so on the log scale the middle of the range, 0.5, is a
// factor of 1.
constexpr double kShortestScale = 0.2, kLongestScale = 5.0;
constexpr double kShapeRange = 1.2;  // levels to the power e^-1.2 .. e^1.2

struct SectionControls {
  int section;
  std::vector<const char*> integers;
  std::vector<const char*> frequencies;
};

// The order here sets the order of the variables in every encoding. The tone's phase is not
// listed, as EncodeSound adds it after the tone's frequencies.
const std::vector<SectionControls>& Sections() {
  static const std::vector<SectionControls> kSections = {
      {kSectionTone, {"sliLev(0)", "sliTDroop"}, {"txtTF1", "txtTF2"}},
      {kSectionNoise, {"sliLev(1)", "sliNSlope"}, {}},
      {kSectionOvertones, {"sliLev(2)", "sliOParam"}, {"txtOF1", "txtOF2"}},
      {kSectionBand1, {"sliLev(3)", "sliNdF"}, {"txtNF"}},
      {kSectionBand2, {"sliLev(4)", "sliNdF2"}, {"txtNF2"}},
      {kSectionDistortion, {"sliDist"}, {}},
  };
  return kSections;
}

// A NaN or infinite coordinate becomes the middle of the range, since std::clamp would let a NaN
// through into the decoded sound.
double Clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5; }
double FromUnit(const SoundVariable& v, double x) { return v.low + Clamp01(x) * (v.high - v.low); }
// Inverse of FromUnit within the range. A range without width gives 0.5 instead of a division by
// zero.
double ToUnit(const SoundVariable& v, double value) {
  return v.high > v.low ? Clamp01((value - v.low) / (v.high - v.low)) : 0.5;
}

std::optional<double> BoxHz(std::string box) { return UntunedFrequency(box); }

}  // namespace

std::string FrequencyBoxText(double hz) {
  char text[32];
  // Hundredths: a low tone a tenth of a hertz off is a quarter cycle off within a few seconds.
  std::snprintf(text, sizeof text, "%.2f", hz);
  return text;
}

std::string PhaseBoxText(double degrees) {
  char text[32];
  // Rounded before printing so that ties go away from zero: 0.25 becomes 0.3, whatever printf does
  // with a tie.
  std::snprintf(text, sizeof text, "%.1f", std::round(degrees * 10) / 10);
  return text;
}

double StretchFactor(const SoundParameters& p) {
  return std::clamp(LeadingNumber(p.MasterLength), 10.0, 1000.0) / 100.0;
}

void NormaliseSound(SoundParameters& p, EnvelopeTable& envelopes) {
  // Both factors are read before the two master boxes are reset at the end; resetting them first
  // would lose the tuning and the stretch.
  const double tuning = TuningFactor(p.MasterTune).value_or(1.0);
  for (const char* name : {"txtTF1", "txtTF2", "txtOF1", "txtOF2", "txtNF", "txtNF2"}) {
    std::string& box = FindControl(name)->textField(p);
    // A box that cannot be read as a frequency keeps its text.
    if (const std::optional<double> hz = BoxHz(box)) box = FrequencyBoxText(*hz * tuning);
  }
  const double stretch = StretchFactor(p);
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    EnvelopeRow& row = envelopes.Row(e);
    const int end = EndMarkSlot(row);
    // Only the points before the end mark are scaled; the mark and what follows it stay as they
    // are.
    for (int k = 0; k < end; ++k) {
      EnvelopePoint& point = row[static_cast<size_t>(k)];
      point.time = std::round(point.time * stretch);
      point.level = std::round(point.level);
    }
  }
  p.MasterTune = "0.00";
  p.MasterLength = "100.0";
}

SoundEncoding EncodeSound(const SoundParameters& p, const EnvelopeTable& envelopes, double longestGap,
                          bool coarse) {
  SoundEncoding enc;
  enc.base = p;
  enc.baseEnvelopes = envelopes;
  for (const SectionControls& s : Sections()) {
    // A section that is off adds no variables, so its settings pass through from the base
    // unchanged.
    if (p.chkOn[static_cast<size_t>(s.section)] != 1) continue;
    for (const char* name : s.integers) {
      const ParameterInfo* info = FindControl(name);
      enc.variables.push_back({SoundVariable::Kind::Integer, info, 0, 0, static_cast<double>(info->minimum),
                               static_cast<double>(info->maximum)});
    }
    for (const char* name : s.frequencies) {
      // Frequencies are searched as logarithms, so equal steps are equal ratios: 0.5 decodes to
      // sqrt(20 * 18000) = 600 Hz.
      enc.variables.push_back({SoundVariable::Kind::Frequency, FindControl(name), 0, 0, std::log(kLowestHz),
                               std::log(kHighestHz)});
    }
    if (s.section == kSectionTone) {
      enc.variables.push_back({SoundVariable::Kind::Phase, FindControl("txtTPhase"), 0, 0, 0, 360});
    }
  }
  for (int e = 1; e <= kEnvelopeCount; ++e) {
    if (!EnvelopeInUse(p, e)) continue;
    const EnvelopeRow& row = envelopes.Row(e);
    const int end = EndMarkSlot(row);
    if (coarse) {
      enc.variables.push_back({SoundVariable::Kind::EnvelopeScale, nullptr, e, 0, std::log(kShortestScale),
                               std::log(kLongestScale)});
      enc.variables.push_back({SoundVariable::Kind::EnvelopeShape, nullptr, e, 0, -kShapeRange, kShapeRange});
      // The points get no variables of their own here, so a coarse encoding has two numbers per
      // envelope however many points it holds.
      continue;
    }
    for (int k = 0; k < end; ++k) {
      enc.variables.push_back({SoundVariable::Kind::EnvelopeLevel, nullptr, e, k, 0, 100});
      // The first point has no point before it to measure a gap from, so its time stays the
      // base's. Decode relies on this when it reads slot - 1.
      if (k == 0) continue;
      const double gap = row[static_cast<size_t>(k)].time - row[static_cast<size_t>(k - 1)].time;
      // log1p gives short gaps finer steps than long ones and still allows a gap of 0. A gap
      // already longer than longestGap widens its own range, so that Encode does not cut it.
      enc.variables.push_back({SoundVariable::Kind::EnvelopeGap, nullptr, e, k, 0,
                               std::log1p(std::max(longestGap, gap))});
    }
  }
  return enc;
}

double EnvelopeTimeLimit(size_t length) {
  // A render is 2400 samples plus 1200 for each whole 1200 samples of its longest envelope.
  constexpr double kShortest = 2400, kBlock = 1200;
  // For 6000 samples this is 3 blocks, and the limit is 3 * 1200 + 1199 = 4799; a point at 4800
  // would add a fourth block. Lengths under 2400 give a negative count, raised to 0, and so 1199.
  const double blocks = std::floor((static_cast<double>(length) - kShortest) / kBlock);
  return std::max(0.0, blocks) * kBlock + kBlock - 1;
}

int SoundEncoding::SectionOf(const SoundVariable& v) const {
  if (v.control != nullptr) return v.control->section;
  // Indexed by the envelope's number, which starts at 1, so the first entry is only a filler.
  // Envelopes 3 and 4 both belong to the overtones.
  static constexpr int kSectionOfEnvelope[] = {kSectionWhole, kSectionTone, kSectionNoise, kSectionOvertones,
                                               kSectionOvertones, kSectionBand1, kSectionBand2, kSectionWhole};
  return kSectionOfEnvelope[v.envelope];
}

SoundEncoding SoundEncoding::SectionPart(const std::vector<double>& x, int section) const {
  SoundEncoding part;
  // The decoded sound becomes the part's base, so the other sections stay at x's values while the
  // part is searched.
  Decode(x, part.base, part.baseEnvelopes);
  part.timeLimit = timeLimit;
  for (const SoundVariable& v : variables) {
    if (SectionOf(v) == section) part.variables.push_back(v);
  }
  return part;
}

void SoundEncoding::SetSection(std::vector<double>& x, int section, const std::vector<double>& part) const {
  size_t j = 0;
  // Walks the variables in the order SectionPart copied them, so the j-th value of part meets its
  // own variable. Values left over on either side are ignored.
  for (size_t i = 0; i < variables.size() && i < x.size(); ++i) {
    if (SectionOf(variables[i]) == section && j < part.size()) x[i] = part[j++];
  }
}

std::vector<double> SoundEncoding::Encode() const {
  std::vector<double> x;
  x.reserve(variables.size());
  for (const SoundVariable& v : variables) {
    double value = 0;
    switch (v.kind) {
      case SoundVariable::Kind::Integer:
        value = v.control->IntValue(base);
        break;
      case SoundVariable::Kind::Frequency:
        // An unreadable box counts as 200 Hz. The clamp comes before the logarithm, which has no
        // finite value at 0.
        value = std::log(std::clamp(BoxHz(v.control->TextValue(base)).value_or(200.0), kLowestHz, kHighestHz));
        break;
      case SoundVariable::Kind::Phase:
        value = LeadingNumber(v.control->TextValue(base));
        break;
      case SoundVariable::Kind::EnvelopeLevel:
        value = baseEnvelopes.Row(v.envelope)[static_cast<size_t>(v.slot)].level;
        break;
      case SoundVariable::Kind::EnvelopeGap: {
        const EnvelopeRow& row = baseEnvelopes.Row(v.envelope);
        value = std::log1p(std::max(0.0, row[static_cast<size_t>(v.slot)].time -
                                             row[static_cast<size_t>(v.slot - 1)].time));
        break;
      }
      case SoundVariable::Kind::EnvelopeScale:
      case SoundVariable::Kind::EnvelopeShape:
        // Zero means no change, a scale or power of e^0 = 1, as the base already holds the
        // envelope's own times and levels.
        value = 0;
        break;
    }
    // A value outside its range lands on the nearest end, so a base at 10 Hz decodes as 20.00.
    x.push_back(ToUnit(v, value));
  }
  return x;
}

void SoundEncoding::Decode(const std::vector<double>& x, SoundParameters& p, EnvelopeTable& envelopes) const {
  // Each call starts from the base again, so scales and shapes do not pile up from one candidate
  // to the next. Variables beyond the end of x keep the base's values.
  p = base;
  envelopes = baseEnvelopes;
  for (size_t i = 0; i < variables.size() && i < x.size(); ++i) {
    const SoundVariable& v = variables[i];
    const double value = FromUnit(v, x[i]);
    switch (v.kind) {
      case SoundVariable::Kind::Integer:
        v.control->intField(p) = std::clamp(static_cast<int>(std::lround(value)), v.control->minimum,
                                            v.control->maximum);
        break;
      case SoundVariable::Kind::Frequency:
        v.control->textField(p) = FrequencyBoxText(std::exp(value));
        break;
      case SoundVariable::Kind::Phase:
        v.control->textField(p) = PhaseBoxText(value);
        break;
      case SoundVariable::Kind::EnvelopeLevel:
        envelopes.Row(v.envelope)[static_cast<size_t>(v.slot)].level = std::round(value);
        break;
      case SoundVariable::Kind::EnvelopeGap:
        // Gaps are decoded in slot order, so the point before already holds its new time.
        envelopes.Row(v.envelope)[static_cast<size_t>(v.slot)].time = std::min(
            envelopes.Row(v.envelope)[static_cast<size_t>(v.slot - 1)].time + std::round(std::expm1(value)),
            std::max(timeLimit, envelopes.Row(v.envelope)[static_cast<size_t>(v.slot - 1)].time));
        break;
      case SoundVariable::Kind::EnvelopeScale: {
        EnvelopeRow& row = envelopes.Row(v.envelope);
        const double scale = std::exp(value);
        for (int k = 0; k < EndMarkSlot(row); ++k) {
          EnvelopePoint& point = row[static_cast<size_t>(k)];
          // A point the base already has past the limit may keep its time or move earlier, but not
          // later.
          point.time = std::min(std::round(point.time * scale), std::max(timeLimit, point.time));
        }
        break;
      }
      case SoundVariable::Kind::EnvelopeShape: {
        EnvelopeRow& row = envelopes.Row(v.envelope);
        const double power = std::exp(value);
        for (int k = 0; k < EndMarkSlot(row); ++k) {
          EnvelopePoint& point = row[static_cast<size_t>(k)];
          // Levels 0 and 100 stay fixed and those between bend: at power 2, 50 becomes 25. The
          // clamp keeps a negative level out of pow, which would give NaN for a fractional power.
          point.level = std::round(100 * std::pow(std::clamp(point.level, 0.0, 100.0) / 100, power));
        }
        break;
      }
    }
  }
}

}  // namespace boomforge
