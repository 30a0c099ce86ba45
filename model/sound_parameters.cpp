// SPDX-License-Identifier: MIT
#include "model/sound_parameters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace boomforge {
namespace {

// Describes every stored parameter of a sound in one table and converts between file texts and
// control values. Small builder functions, one per kind of control, fill the rows; BuildTable puts
// them in order, and ParameterTable builds the table once and shares it read-only. Other code
// finds a row by key or control name and reaches the field in a SoundParameters through the row's
// accessor. Incoming numbers pass through ScanLeadingNumber, which tolerates trailing text and
// saturates huge values, and ControlValueFromText then clamps them to the row's range. The last
// two functions answer questions about which sections are switched on.
constexpr std::string_view kWaveTexts[] = {"Sine", "Sine\xC2\xB2", "Tri", "Saw", "Square"};
// A list parameter is saved as its position in these arrays, not as its text. Reordering or
// inserting entries would change what existing files mean; List takes the upper limit from the
// array's size.
constexpr std::string_view kMethodTexts[] = {"Add (A + B)", "Freq Mod (B > A)", "Ring Mod (A x B)"};
constexpr std::string_view kBitsTexts[] = {"[none]", "14 bit", "12 bit", "10 bit",
                                           " 8 bit", " 6 bit", " 4 bit", " 2 bit"};
constexpr std::string_view kRateTexts[] = {"[none]", "11 kHz", " 7 kHz", " 5 kHz",
                                           " 4 kHz", " 3 kHz", " 2 kHz", " 1 kHz"};

// Used when a file lacks the envelope's key. They are not start-up values: Env leaves the startup
// text of its rows empty.
constexpr std::string_view kAmplitudeEnvelopeMissing = "0,100 100,30 200,0";
constexpr std::string_view kFilterEnvelopeMissing = "0,100 442000,100 443000,0";

// Field accessors: one small function per member, so that the table stays constexpr-friendly.
#define BF_INT(member) [](SoundParameters& p) -> int& { return p.member; }
// A lambda without captures converts to the plain function pointer that the row stores. It returns
// a reference, so one accessor serves both reading and writing.
#define BF_TEXT(member) [](SoundParameters& p) -> std::string& { return p.member; }

// Fills what all kinds share. Both accessors stay null and the range stays 0 to 0 until the
// builder for the kind sets them, so code must look at kind before it calls one. The views are not
// copied: pass literals or other text that outlives the table.
ParameterInfo Base(std::string_view fileSection, std::string_view key, std::string_view control,
                   ParamKind kind, int section, std::string_view startup,
                   std::string_view missing) {
  ParameterInfo info{};
  info.fileSection = fileSection;
  info.fileKey = key;
  info.control = control;
  info.kind = kind;
  info.section = section;
  info.startup = startup;
  info.missing = missing;
  return info;
}

ParameterInfo Tick(std::string_view fileSection, std::string_view key, std::string_view control,
                   int section, std::string_view startup, std::string_view missing,
                   int& (*field)(SoundParameters&)) {
  ParameterInfo info = Base(fileSection, key, control, ParamKind::Tick, section, startup, missing);
  // Any number from 1 up loads as ticked and any negative one as not ticked; 0.9 is cut to 0.
  info.minimum = 0;
  info.maximum = 1;
  info.intField = field;
  return info;
}

// The steps are only recorded in the row. Loading does not round to them, so a slope of 7 stays 7
// although its small step is 2.
ParameterInfo Scroll(std::string_view fileSection, std::string_view key, std::string_view control,
                     int section, int minimum, int maximum, int smallStep, int largeStep,
                     std::string_view startup, std::string_view missing,
                     int& (*field)(SoundParameters&)) {
  ParameterInfo info =
      Base(fileSection, key, control, ParamKind::Scroll, section, startup, missing);
  info.minimum = minimum;
  info.maximum = maximum;
  info.smallStep = smallStep;
  info.largeStep = largeStep;
  info.intField = field;
  return info;
}

ParameterInfo List(std::string_view fileSection, std::string_view key, std::string_view control,
                   int section, std::span<const std::string_view> texts, std::string_view startup,
                   std::string_view missing, int& (*field)(SoundParameters&)) {
  ParameterInfo info = Base(fileSection, key, control, ParamKind::List, section, startup, missing);
  info.minimum = 0;
  // The last valid index: five wave texts give 0 to 4, so a stored 9 loads as 4. The list must not
  // be empty, or the maximum would be -1, below the minimum.
  info.maximum = static_cast<int>(texts.size()) - 1;
  info.listTexts = texts;
  info.intField = field;
  return info;
}

ParameterInfo Text(std::string_view fileSection, std::string_view key, std::string_view control,
                   int section, std::string_view startup, std::string_view missing,
                   std::string& (*field)(SoundParameters&)) {
  ParameterInfo info = Base(fileSection, key, control, ParamKind::Text, section, startup, missing);
  // Text has no range and is stored as it comes, even where it stands for a number.
  info.textField = field;
  return info;
}

ParameterInfo Env(std::string_view fileSection, std::string_view key, std::string_view control,
                  int envelope, std::string_view missing) {
  ParameterInfo info =
      Base(fileSection, key, control, ParamKind::Envelope, kSectionWhole, "", missing);
  // The number picks the row of the EnvelopeTable. There is no accessor, because SoundParameters
  // holds no envelope.
  info.envelope = envelope;
  return info;
}

// sliLev moves by 1 and 9, sliNSlope by 2 and 10, every other scroll bar by 1 and 10.
ParameterInfo Level(std::string_view fileSection, std::string_view control, int section,
                    int& (*field)(SoundParameters&)) {
  // The lowest level is 1, so a stored 0 loads as 1; silence comes from the section's On box.
  return Scroll(fileSection, "Level", control, section, 1, 181, 1, 9, "128", "128", field);
}

// Section boxes, tick boxes of the whole sound and the envelopes mark the whole
// sound as changed; the comment marks nothing.
std::vector<ParameterInfo> BuildTable() {
  // Rows stand in the order in which SoundFileText writes the keys. In each row the startup text
  // repeats the member's default in SoundParameters, so change both together. The missing text may
  // differ from it and decides how files without the key load.
  std::vector<ParameterInfo> t;
  const auto amp = kAmplitudeEnvelopeMissing;

  ParameterInfo comment = Text("General", "Comment", "comment", kSectionWhole, "", "",
                               BF_TEXT(comment));
  // Set on a local copy before the push, since the builders leave it true.
  comment.marksChanged = false;
  t.push_back(comment);
  t.push_back(Text("General", "Tuning", "MasterTune", kSectionWhole, "0.00", "0.00",
                   BF_TEXT(MasterTune)));
  t.push_back(Text("General", "Stretch", "MasterLength", kSectionWhole, "100.0", "100.0",
                   BF_TEXT(MasterLength)));
  t.push_back(Tick("General", "Filter", "MasterFilter", kSectionWhole, "0", "0",
                   BF_INT(MasterFilter)));
  t.push_back(Tick("General", "HighPass", "chkHPF", kSectionWhole, "0", "0", BF_INT(chkHPF)));
  t.push_back(Env("General", "FilterEnv", "envelope 7", 7, kFilterEnvelopeMissing));

  // The On boxes belong to the whole sound, not to their own section. Otherwise switching a
  // section off would count as a change in a section that is off, and RenderIsStale would say
  // false.
  t.push_back(Tick("Tone", "On", "chkOn(0)", kSectionWhole, "1", "0", BF_INT(chkOn[0])));
  t.push_back(Level("Tone", "sliLev(0)", kSectionTone, BF_INT(sliLev[0])));
  t.push_back(Text("Tone", "F1", "txtTF1", kSectionTone, "200", "200", BF_TEXT(txtTF1)));
  t.push_back(Text("Tone", "F2", "txtTF2", kSectionTone, "120", "120", BF_TEXT(txtTF2)));
  t.push_back(Scroll("Tone", "Droop", "sliTDroop", kSectionTone, 0, 100, 1, 10, "0", "0",
                     BF_INT(sliTDroop)));
  // A new sound starts at phase 0, but a file without the key loads with 90.
  t.push_back(Text("Tone", "Phase", "txtTPhase", kSectionTone, "0", "90", BF_TEXT(txtTPhase)));
  t.push_back(Env("Tone", "Envelope", "envelope 1", 1, amp));

  t.push_back(Tick("Noise", "On", "chkOn(1)", kSectionWhole, "1", "0", BF_INT(chkOn[1])));
  t.push_back(Level("Noise", "sliLev(1)", kSectionNoise, BF_INT(sliLev[1])));
  t.push_back(Scroll("Noise", "Slope", "sliNSlope", kSectionNoise, -100, 100, 2, 10, "0", "0",
                     BF_INT(sliNSlope)));
  t.push_back(Env("Noise", "Envelope", "envelope 2", 2, amp));

  const int ov = kSectionOvertones;
  t.push_back(Tick("Overtones", "On", "chkOn(2)", kSectionWhole, "0", "0", BF_INT(chkOn[2])));
  t.push_back(Level("Overtones", "sliLev(2)", ov, BF_INT(sliLev[2])));
  t.push_back(Text("Overtones", "F1", "txtOF1", ov, "200", "200", BF_TEXT(txtOF1)));
  t.push_back(List("Overtones", "Wave1", "comOW1", ov, kWaveTexts, "0", "0", BF_INT(comOW1)));
  t.push_back(Tick("Overtones", "Track1", "chkOTrack1", ov, "0", "0", BF_INT(chkOTrack1)));
  t.push_back(Text("Overtones", "F2", "txtOF2", ov, "125", "120", BF_TEXT(txtOF2)));
  t.push_back(List("Overtones", "Wave2", "comOW2", ov, kWaveTexts, "0", "0", BF_INT(comOW2)));
  t.push_back(Tick("Overtones", "Track2", "chkOTrack2", ov, "0", "0", BF_INT(chkOTrack2)));
  t.push_back(Tick("Overtones", "Filter", "chkOFilter", ov, "0", "0", BF_INT(chkOFilter)));
  // Here too the two defaults differ: a new sound adds the overtones (0), while a file without the
  // key gets the ring modulation (2).
  t.push_back(List("Overtones", "Method", "comOMethod", ov, kMethodTexts, "0", "2",
                   BF_INT(comOMethod)));
  t.push_back(Scroll("Overtones", "Param", "sliOParam", ov, 0, 100, 1, 10, "50", "50",
                     BF_INT(sliOParam)));
  t.push_back(Env("Overtones", "Envelope1", "envelope 3", 3, amp));
  t.push_back(Env("Overtones", "Envelope2", "envelope 4", 4, amp));

  t.push_back(Tick("NoiseBand", "On", "chkOn(3)", kSectionWhole, "0", "0", BF_INT(chkOn[3])));
  t.push_back(Level("NoiseBand", "sliLev(3)", kSectionBand1, BF_INT(sliLev[3])));
  t.push_back(Text("NoiseBand", "F", "txtNF", kSectionBand1, "630", "1000", BF_TEXT(txtNF)));
  t.push_back(Scroll("NoiseBand", "dF", "sliNdF", kSectionBand1, 0, 100, 1, 10, "50", "50",
                     BF_INT(sliNdF)));
  t.push_back(Env("NoiseBand", "Envelope", "envelope 5", 5, amp));

  // Key names repeat between file sections, as On, Level, F, dF and Envelope do for the two noise
  // bands. Only section and key together identify a row.
  t.push_back(Tick("NoiseBand2", "On", "chkOn(4)", kSectionWhole, "0", "0", BF_INT(chkOn[4])));
  t.push_back(Level("NoiseBand2", "sliLev(4)", kSectionBand2, BF_INT(sliLev[4])));
  t.push_back(Text("NoiseBand2", "F", "txtNF2", kSectionBand2, "3150", "1000", BF_TEXT(txtNF2)));
  t.push_back(Scroll("NoiseBand2", "dF", "sliNdF2", kSectionBand2, 0, 100, 1, 10, "50", "50",
                     BF_INT(sliNdF2)));
  t.push_back(Env("NoiseBand2", "Envelope", "envelope 6", 6, amp));

  const int di = kSectionDistortion;
  t.push_back(Tick("Distortion", "On", "chkOn(5)", kSectionWhole, "0", "0", BF_INT(chkOn[5])));
  t.push_back(Scroll("Distortion", "Clipping", "sliDist", di, 0, 60, 1, 10, "0", "0",
                     BF_INT(sliDist)));
  t.push_back(List("Distortion", "Bits", "comDB", di, kBitsTexts, "0", "0", BF_INT(comDB)));
  t.push_back(List("Distortion", "Rate", "comDF", di, kRateTexts, "0", "0", BF_INT(comDF)));
  return t;
}

#undef BF_INT
#undef BF_TEXT

// Compares characters directly, so the locale plays no part and bytes above 0x7F, negative where
// char is signed, are simply no digits.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::span<const ParameterInfo> ParameterTable() {
  // Built on the first call; the language makes that initialisation safe between threads. The
  // vector never changes afterwards, so spans and row pointers taken from it stay valid while the
  // program runs.
  static const std::vector<ParameterInfo> kTable = BuildTable();
  return kTable;
}

const ParameterInfo* FindParameter(std::string_view section, std::string_view key) {
  for (const ParameterInfo& info : ParameterTable()) {
    if (info.fileSection == section && info.fileKey == key) return &info;
  }
  return nullptr;
}

// Control names are unique in the table, so a single name is enough here. The pointer refers to
// the shared table and must not be freed.
const ParameterInfo* FindControl(std::string_view control) {
  for (const ParameterInfo& info : ParameterTable()) {
    if (info.control == control) return &info;
  }
  return nullptr;
}

// The position of a text in the span equals the value of the control's integer field.
std::span<const std::string_view> WaveListTexts() { return kWaveTexts; }
std::span<const std::string_view> MethodListTexts() { return kMethodTexts; }
std::span<const std::string_view> BitsListTexts() { return kBitsTexts; }
std::span<const std::string_view> RateListTexts() { return kRateTexts; }

namespace {

// The number at the start of text and the position just after it (0 when
// the text does not start with a number).
struct ScannedNumber {
  double value = 0;
  // Tells a real zero from no number: "0" gives end 1, "abc" gives end 0. Skipped blanks are
  // included in the count.
  size_t end = 0;
};

// Finds the extent of the number by hand, then lets from_chars convert exactly that part. For "
// -12.5e1x" the scan stops before the x, giving -125 and end 9. The digit counts kept on the way
// matter only when the value does not fit a double.
ScannedNumber ScanLeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t mantissa = i;
  size_t intDigits = 0;
  size_t leadingZeros = 0;  // zeros before the first other digit, point ignored
  bool nonZeroSeen = false;
  while (i < text.size() && IsDigit(text[i])) {
    if (text[i] != '0') nonZeroSeen = true;
    // Leading zeros are left out, so "007" counts as one digit and the size estimate below stays
    // right.
    if (nonZeroSeen) ++intDigits;
    ++i;
  }
  size_t digits = i - mantissa;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (text[i] != '0') nonZeroSeen = true;
      // Counts zeros after the point, and only while no other digit has come: 2 for "0.001", 0 for
      // "1.001".
      if (!nonZeroSeen) ++leadingZeros;
      ++digits;
      ++i;
    }
  }
  // At least one digit is needed on either side of the point: "5." and ".5" are numbers, while "",
  // "-" and "." are not.
  if (digits == 0) return {};
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // Looks ahead with j and moves i only once a digit is found, so "3e" and "3e+" are read as 3
    // with the rest left over.
    size_t j = i + 1;
    bool expNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) {
        // Keeps the exponent from overflowing: it stops growing at six digits, far beyond what a
        // double can hold. Further digits are still consumed.
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      if (expNegative) exponent = -exponent;
      i = j;
    }
  }
  // from_chars does not take a "+" sign; it is locale-independent, unlike strtod.
  const char* first = text.data() + (text[start] == '+' ? start + 1 : start);
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(first, text.data() + i, value);
  if (ec == std::errc::result_out_of_range) {
    // Saturate: a number too large becomes the largest finite one, a tiny one 0.
    const long magnitude = intDigits > 0 ? static_cast<long>(intDigits) - 1 + exponent
                                         : exponent - static_cast<long>(leadingZeros) - 1;
    // from_chars reports too large and too small with the same error, so the power of ten of the
    // first non-zero digit decides. "1e400" gives 400 and becomes the largest double; "0.001e-400"
    // gives -400 - 2 - 1 = -403 and becomes 0.
    if (magnitude < 0 || !nonZeroSeen) return {negative ? -0.0 : 0.0, i};
    const double largest = std::numeric_limits<double>::max();
    return {negative ? -largest : largest, i};
  }
  if (ec != std::errc{}) return {};
  return {value, i};
}

}  // namespace

// The result is always finite: overflow saturates, and words such as "inf" or "nan" have no digits
// and give 0.
double LeadingNumber(std::string_view text) { return ScanLeadingNumber(text).value; }

std::optional<double> WholeTextNumber(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  const ScannedNumber number = ScanLeadingNumber(text);
  // Both tests are needed: for an empty text, end and size are both 0 and would match. "12 "
  // passes because its blank was cut off above, "12x" does not.
  if (number.end == 0 || number.end != text.size()) return std::nullopt;
  return number.value;
}

int ControlValueFromText(const ParameterInfo& info, std::string_view text) {
  // Cuts toward zero, so 127.9 becomes 127 and -2.9 becomes -2. The value stays a double until it
  // is clamped, because converting one outside int's range, such as 1e300, is undefined.
  double value = std::trunc(LeadingNumber(text));
  if (value < info.minimum) value = info.minimum;
  if (value > info.maximum) value = info.maximum;
  return static_cast<int>(value);
}

// Gives the text that ControlValueFromText reads back to the same number for a value in range.
// Envelope rows give an empty text, since their data is not in p.
std::string ParameterText(const ParameterInfo& info, const SoundParameters& p) {
  switch (info.kind) {
    case ParamKind::Tick:
    case ParamKind::Scroll:
    case ParamKind::List:
      return std::to_string(info.IntValue(p));
    case ParamKind::Text:
      return info.TextValue(p);
    case ParamKind::Envelope:
      break;
  }
  return {};
}

bool RenderIsStale(const SoundParameters& p, int section) {
  // The whole sound, and any index outside the six sections, counts as stale without a look at the
  // boxes. This also keeps -1 from becoming a huge array index.
  if (section < 0 || section >= kSectionCount) return true;
  return p.chkOn[static_cast<size_t>(section)] != 0;
}

bool HasSource(const SoundParameters& p) {
  // Stops at kLevelCount, not kSectionCount: index 5 is distortion, which has no level and makes
  // no sound alone.
  for (int i = 0; i < kLevelCount; ++i)
    if (p.chkOn[static_cast<size_t>(i)] != 0) return true;
  return false;
}

}  // namespace boomforge
