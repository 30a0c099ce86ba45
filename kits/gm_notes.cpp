// SPDX-License-Identifier: MIT
#include "kits/gm_notes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <span>

namespace boomforge {
namespace {

// The note of the first entry below; a name's position gives its note, so entry 8, Acoustic Bass
// Drum, is note 27 + 8 = 35. Inserting or dropping an entry would shift all the names after it.
constexpr int kFirstNamedNote = 27;
constexpr std::string_view kGmNames[] = {"High Q",          "Slap",           "Scratch Push",
                                         "Scratch Pull",    "Sticks",         "Square Click",
                                         "Metronome Click", "Metronome Bell", "Acoustic Bass Drum",
                                         "Bass Drum 1",     "Side Stick",     "Acoustic Snare",
                                         "Hand Clap",       "Electric Snare", "Low Floor Tom",
                                         "Closed Hi-Hat",   "High Floor Tom", "Pedal Hi-Hat",
                                         "Low Tom",         "Open Hi-Hat",    "Low-Mid Tom",
                                         "Hi-Mid Tom",      "Crash Cymbal 1", "High Tom",
                                         "Ride Cymbal 1",   "Chinese Cymbal", "Ride Bell",
                                         "Tambourine",      "Splash Cymbal",  "Cowbell",
                                         "Crash Cymbal 2",  "Vibraslap",      "Ride Cymbal 2",
                                         "Hi Bongo",        "Low Bongo",      "Mute Hi Conga",
                                         "Open Hi Conga",   "Low Conga",      "High Timbale",
                                         "Low Timbale",     "High Agogo",     "Low Agogo",
                                         "Cabasa",          "Maracas",        "Short Whistle",
                                         "Long Whistle",    "Short Guiro",    "Long Guiro",
                                         "Claves",          "Hi Wood Block",  "Low Wood Block",
                                         "Mute Cuica",      "Open Cuica",     "Mute Triangle",
                                         "Open Triangle",   "Shaker",         "Jingle Bell",
                                         "Bell Tree",       "Castanets",      "Mute Surdo",
                                         "Open Surdo"};

// The notes of one kind of drum: a sound whose note is taken moves on to the
// next free one of these.
constexpr int kKick[] = {36, 35};
// With a single note in the kind, a second sound of it finds nothing here and gets a free note at
// the end of AssignDrumNotes.
constexpr int kRim[] = {37};
constexpr int kSnare[] = {38, 40};
constexpr int kClap[] = {39};
constexpr int kHat[] = {42, 44, 46};
constexpr int kTom[] = {41, 43, 45, 47, 48, 50};
// The order is the order of fallback: a second plain crash takes 57 before it uses up the splash
// (55) or Chinese (52) note.
constexpr int kCrash[] = {49, 57, 55, 52};
constexpr int kRide[] = {51, 59, 53};
constexpr int kTambourine[] = {54};
constexpr int kCowbell[] = {56};
constexpr int kVibraslap[] = {58};
constexpr int kBongo[] = {60, 61};
constexpr int kConga[] = {62, 63, 64};
constexpr int kTimbale[] = {65, 66};
constexpr int kAgogo[] = {67, 68};
constexpr int kCabasa[] = {69};
constexpr int kMaracas[] = {70};
constexpr int kWhistle[] = {71, 72};
constexpr int kGuiro[] = {73, 74};
constexpr int kClaves[] = {75};
constexpr int kWoodBlock[] = {76, 77};
constexpr int kCuica[] = {78, 79};
constexpr int kTriangle[] = {81, 80};
constexpr int kShaker[] = {82};

// Low, mid and high tom, for toms ordered by their pitch.
constexpr std::array<int, 3> kTomHeights = {41, 45, 48};
// Lies outside 0 to 127, so it cannot be mistaken for a note.
constexpr int kNoHeight = -1;

// What a sound's name asks for: the note it would like and the kind it may fall back on. The span
// refers to one of the constant arrays above, so a Wish can be copied and kept freely.
struct Wish {
  std::span<const int> kind;
  int note = kNoHeight;  // kNoHeight: a tom whose name gives no height
};

// Changes ASCII letters only, whatever the locale; the bytes of other characters stay as they are
// and match only themselves.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// "Hat_Op2" gives the letters and digits "hatop2" and the words "hat", "op", "2".
struct NameParts {
  // Holds no separators, so a keyword is found across them: "Hi-Hat" and "hi_hat" both contain
  // "hihat".
  std::string flat;
  // Keeps the boundaries that flat loses, for abbreviations too short to be looked for inside
  // other words.
  std::vector<std::string> words;
};

NameParts Split(std::string_view name) {
  NameParts parts;
  std::string word;
  const auto endWord = [&] {
    if (!word.empty()) parts.words.push_back(std::move(word));
    // A moved-from string has no specified content, so it is emptied before the next word is
    // gathered.
    word.clear();
  };
  for (const char raw : name) {
    const char c = LowerAscii(raw);
    // Anything but an ASCII letter or digit ends a word, including each byte of a non-ASCII
    // character.
    if (!IsLetter(c) && !IsDigit(c)) {
      endWord();
      continue;
    }
    // A change between letters and digits also ends a word, so "bd2" gives "bd" and "2" and the
    // abbreviation "bd" is still recognised.
    if (!word.empty() && IsDigit(c) != IsDigit(word.back())) endWord();
    word += c;
    parts.flat += c;
  }
  endWord();
  return parts;
}

// Holds one name and what the last successful match left of it. Says and RestStartsWith read that
// remainder, so they mean something only after Found or FoundHhWord has returned true; a failed
// match leaves the remainder unchanged.
class NameMatcher {
 public:
  explicit NameMatcher(std::string_view name) : parts_(Split(name)) {}

  // A keyword anywhere in the letters, or an abbreviation as a whole word.
  // What is left of the letters then carries the qualifiers ("hatop" leaves "op").
  bool Found(std::initializer_list<std::string_view> keywords,
             std::initializer_list<std::string_view> words = {}) {
    // The first keyword that occurs wins, so a longer one must stand before its own part: with
    // "hat" ahead of "hihat", the name "hihat" would leave "hi" as if it were a qualifier.
    for (const std::string_view keyword : keywords) {
      if (Remove(keyword)) return true;
    }
    for (const std::string_view word : words) {
      if (std::find(parts_.words.begin(), parts_.words.end(), word) != parts_.words.end()) {
        // Cannot fail here, because flat is the words joined together and so contains each of
        // them.
        return Remove(word);
      }
    }
    return false;
  }
  // A hi-hat abbreviation: a short word holding "hh" ("hh", "ohh", "hhc").
  bool FoundHhWord() {
    const bool found = std::any_of(
        parts_.words.begin(), parts_.words.end(),
        [](const std::string& w) { return w.size() <= 4 && w.find("hh") != std::string::npos; });
    // Only "hh" is removed, which leaves the qualifier for HatNote: "ohh" leaves "o" and becomes
    // 46, "hhc" leaves "c" and becomes 42.
    return found && Remove("hh");
  }
  bool Says(std::initializer_list<std::string_view> qualifiers) const {
    return std::any_of(qualifiers.begin(), qualifiers.end(),
                       [this](std::string_view q) { return rest_.find(q) != std::string::npos; });
  }
  bool RestStartsWith(char c) const { return !rest_.empty() && rest_.front() == c; }
  // Unlike Found, this leaves the remainder alone, so it suits abbreviations that already settle
  // the note.
  bool IsWord(std::string_view word) const {
    return std::find(parts_.words.begin(), parts_.words.end(), word) != parts_.words.end();
  }

 private:
  bool Remove(std::string_view keyword) {
    const size_t at = parts_.flat.find(keyword);
    if (at == std::string::npos) return false;
    // Starts from the whole name each time, not from an earlier remainder, so successive matches
    // do not affect one another.
    rest_ = parts_.flat;
    rest_.erase(at, keyword.size());
    return true;
  }

  NameParts parts_;
  std::string rest_;
};

// A single letter counts only at the start of the remainder, while longer qualifiers count
// anywhere in it. A hat that says nothing of its state is taken as closed, 42.
int HatNote(const NameMatcher& m) {
  if (m.Says({"cl"}) || m.RestStartsWith('c')) return 42;
  if (m.Says({"ped", "foot"}) || m.RestStartsWith('p')) return 44;
  if (m.Says({"op"}) || m.RestStartsWith('o')) return 46;
  return 42;
}

int TomNote(const NameMatcher& m) {
  // Tested before high and low, so that "hi-mid tom" and "low-mid tom" both give 45.
  if (m.Says({"mid", "med"})) return 45;
  if (m.Says({"hi"})) return 48;
  if (m.Says({"lo", "fl"})) return 41;
  return kNoHeight;
}

// Checked in this order, so that "cowbell" is no bell and "clave" no clap.
std::optional<Wish> WishFromName(std::string_view name) {
  // One matcher serves the whole chain: each qualifier test below reads the remainder left by the
  // Found in its own condition.
  NameMatcher m(name);
  if (m.Found({"cowbell", "cowb"}, {"cb"})) return Wish{kCowbell, 56};
  if (m.Found({"tamb"})) return Wish{kTambourine, 54};
  if (m.Found({"timbal", "timb"})) return Wish{kTimbale, m.Says({"lo"}) ? 66 : 65};
  if (m.Found({"triang"}, {"tri"})) return Wish{kTriangle, m.Says({"mu", "cl"}) ? 80 : 81};
  if (m.Found({"shake", "shk"})) return Wish{kShaker, 82};
  if (m.Found({"maraca"})) return Wish{kMaracas, 70};
  if (m.Found({"clave"})) return Wish{kClaves, 75};
  if (m.Found({"woodbl", "wood", "block"}, {"wb"}))
    return Wish{kWoodBlock, m.Says({"lo"}) ? 77 : 76};
  if (m.Found({"agogo"})) return Wish{kAgogo, m.Says({"lo"}) ? 68 : 67};
  if (m.Found({"cabasa"})) return Wish{kCabasa, 69};
  if (m.Found({"whistle"})) return Wish{kWhistle, m.Says({"long"}) ? 72 : 71};
  if (m.Found({"guiro"})) return Wish{kGuiro, m.Says({"long"}) ? 74 : 73};
  if (m.Found({"cuica"})) return Wish{kCuica, m.Says({"mu"}) ? 78 : 79};
  if (m.Found({"vibra"})) return Wish{kVibraslap, 58};
  if (m.Found({"bongo"})) return Wish{kBongo, m.Says({"lo"}) ? 61 : 60};
  if (m.Found({"conga"})) return Wish{kConga, m.Says({"mu"}) ? 62 : m.Says({"lo"}) ? 64 : 63};
  if (m.Found({"splash"})) return Wish{kCrash, 55};
  if (m.Found({"china", "chinese"})) return Wish{kCrash, 52};
  // Ride comes before cymbal and bell, so "Ride Cymbal" gives 51, not the crash's 49, and "Ride
  // Bell" gives 53 through its qualifier.
  if (m.Found({"ride"})) return Wish{kRide, m.Says({"bell"}) ? 53 : 51};
  if (m.Found({"crash", "cym"})) return Wish{kCrash, 49};
  if (m.Found({"bell"})) return Wish{kRide, 53};
  if (m.Found({"hihat", "hat"}) || m.FoundHhWord()) return Wish{kHat, HatNote(m)};
  // Matched only as a whole word, since these two letters also occur inside ordinary words such as
  // "punch".
  if (m.IsWord("ch")) return Wish{kHat, 42};
  if (m.IsWord("oh")) return Wish{kHat, 46};
  if (m.Found({"tom"})) return Wish{kTom, TomNote(m)};
  if (m.IsWord("lt") || m.IsWord("ft")) return Wish{kTom, 41};
  if (m.IsWord("mt")) return Wish{kTom, 45};
  if (m.IsWord("ht")) return Wish{kTom, 48};
  // Rim comes before snare, so "snare rim" gives 37 and not 38.
  if (m.Found({"rim", "sidestick", "stick"}, {"rs"})) return Wish{kRim, 37};
  if (m.Found({"snare", "snr"}, {"sd", "sn"})) return Wish{kSnare, 38};
  if (m.Found({"clap", "clp"}, {"cp", "hc"})) return Wish{kClap, 39};
  if (m.Found({"kick", "kik", "kck", "bassdrum", "bdrum"}, {"bd", "bass"})) return Wish{kKick, 36};
  return std::nullopt;
}

// The wanted note, or the next free note of its kind after it; -1 when all are taken.
int TakeOfKind(const Wish& wish, std::array<bool, kMidiNoteCount>& taken) {
  // The search starts at the wanted note and wraps round the kind: a splash wishing for 55 tries
  // 55, 52, 49, 57. A note that is not of the kind makes the search start at the kind's first
  // note.
  const auto start = std::find(wish.kind.begin(), wish.kind.end(), wish.note);
  const size_t first = static_cast<size_t>(start - wish.kind.begin());
  for (size_t i = 0; i < wish.kind.size(); ++i) {
    const int note = wish.kind[(first + i) % wish.kind.size()];
    if (!taken[note]) {
      taken[note] = true;
      return note;
    }
  }
  return -1;
}

// From kFirstFreeNote upwards, then downwards below it.
int TakeFreeNote(std::array<bool, kMidiNoteCount>& taken) {
  // Visits each of the 128 notes once. With kFirstFreeNote as F, steps 0 to 127 - F go up to 127;
  // step 128 - F then gives F - 1, and the last step gives 0.
  for (int step = 0; step < kMidiNoteCount; ++step) {
    const int note =
        kFirstFreeNote + step < kMidiNoteCount ? kFirstFreeNote + step : kMidiNoteCount - 1 - step;
    if (!taken[note]) {
      taken[note] = true;
      return note;
    }
  }
  return -1;
}

// Toms without a height word, lowest tone first, take low, mid and high in turn.
int HeightOfTom(size_t position, size_t count) {
  // A lone tom is put in the middle and two are spread to low and high; the general formula would
  // give the pair low and mid.
  if (count == 1) return kTomHeights[1];
  if (count == 2) return position == 0 ? kTomHeights[0] : kTomHeights[2];
  // Four toms give indexes 0, 0, 1, 2, so 41, 41, 45, 48; TakeOfKind then moves the second to 43
  // if that is free. The index stays below 3 because position is below count.
  return kTomHeights[position * kTomHeights.size() / count];
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return is dropped at the end only, which lets files with CRLF line ends be read.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

// Returns an empty view for notes outside the table, that is below 27 or above 87.
std::string_view GmDrumName(int note) {
  const int index = note - kFirstNamedNote;
  if (index < 0 || index >= static_cast<int>(std::size(kGmNames))) return {};
  return kGmNames[index];
}

// Reads one NAME=NOTE per line and stops at the first bad one, so the caller gets either the whole
// map or nothing. A text without entries is a success with an empty list; error is written only on
// failure.
std::optional<std::vector<NoteOverride>> ParseNoteMap(std::string_view text, std::string& error) {
  std::vector<NoteOverride> overrides;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank lines and comments are skipped, so messages give the line's true place
    // in the text.
    ++lineNumber;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // Splits at the last equals sign, so a name may contain one: "A=B=40" puts "A=B" on note 40.
    const size_t equals = line.rfind('=');
    const std::string where = "line " + std::to_string(lineNumber);
    if (equals == std::string_view::npos) {
      error = where + ": not NAME=NOTE";
      return std::nullopt;
    }
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view number = Trim(line.substr(equals + 1));
    int note = -1;
    // The number must be used up to its end: "40x" stops early, while an empty or overflowing
    // number sets ec. A minus sign is parsed, then refused by the range test.
    const auto [rest, ec] = std::from_chars(number.data(), number.data() + number.size(), note);
    if (name.empty() || ec != std::errc() || rest != number.data() + number.size() || note < 0 ||
        note >= kMidiNoteCount) {
      error = where + ": not NAME=NOTE with a note from 0 to 127";
      return std::nullopt;
    }
    // Compared without case, as AssignDrumNotes looks names up, since two such lines would address
    // the same sound. Two names on one note pass here and are refused there.
    const bool repeated =
        std::any_of(overrides.begin(), overrides.end(),
                    [&](const NoteOverride& o) { return SameIgnoringCase(o.name, name); });
    if (repeated) {
      error = where + ": " + std::string(name) + " given twice";
      return std::nullopt;
    }
    overrides.push_back({std::string(name), note});
  }
  return overrides;
}

// Returns one note per sound, at the sound's own index. Notes are given out in passes, the firmest
// claims first: overrides, names that give a note, toms without a height, then whatever is left. A
// note once taken is not given to another sound.
std::optional<std::vector<int>> AssignDrumNotes(const std::vector<DrumSound>& sounds,
                                                const std::vector<NoteOverride>& overrides,
                                                std::string& error) {
  // Guarantees that the last pass finds a note for each sound, as long as no sound holds more than
  // one.
  if (sounds.size() > static_cast<size_t>(kMidiNoteCount)) {
    error = "the kit has more sounds than the 128 notes";
    return std::nullopt;
  }
  // A negative entry means no note yet; the passes below rely on it to skip sounds already placed.
  std::vector<int> notes(sounds.size(), -1);
  std::array<bool, kMidiNoteCount> taken{};
  std::array<std::string, kMidiNoteCount> takenBy;

  for (const NoteOverride& o : overrides) {
    const auto sound = std::find_if(sounds.begin(), sounds.end(), [&](const DrumSound& s) {
      return SameIgnoringCase(s.name, o.name);
    });
    if (sound == sounds.end()) {
      error = "no sound " + o.name + " in the kit";
      return std::nullopt;
    }
    // The note is used as an index unchecked, so it must lie from 0 to 127, as ParseNoteMap
    // ensures.
    if (taken[o.note]) {
      error = takenBy[o.note] + " and " + sound->name + " both on note " + std::to_string(o.note);
      return std::nullopt;
    }
    notes[static_cast<size_t>(sound - sounds.begin())] = o.note;
    taken[o.note] = true;
    takenBy[o.note] = sound->name;
  }

  std::vector<size_t> needFree;
  std::vector<size_t> heightlessToms;
  for (size_t i = 0; i < sounds.size(); ++i) {
    if (notes[i] >= 0) continue;
    // Taken in list order, so of three kicks the first gets 36, the second 35 and the third waits
    // for a free note, provided no override holds either.
    const std::optional<Wish> wish = WishFromName(sounds[i].name);
    if (!wish) {
      needFree.push_back(i);
    } else if (wish->note == kNoHeight) {
      // Set aside until all names are read, so that a "low tom" further down the list still gets
      // 41.
      heightlessToms.push_back(i);
    } else if ((notes[i] = TakeOfKind(*wish, taken)) < 0) {
      needFree.push_back(i);
    }
  }

  // Toms without a known pitch come last, in list order.
  std::stable_sort(heightlessToms.begin(), heightlessToms.end(), [&](size_t a, size_t b) {
    const std::optional<double>& fa = sounds[a].toneHz;
    const std::optional<double>& fb = sounds[b].toneHz;
    // A known pitch sorts before an unknown one. Past this line both are known or neither is; two
    // unknown ones compare equal, and the stable sort keeps their order.
    if (fa.has_value() != fb.has_value()) return fa.has_value();
    return fa && *fa < *fb;
  });
  for (size_t k = 0; k < heightlessToms.size(); ++k) {
    const size_t i = heightlessToms[k];
    if ((notes[i] = TakeOfKind(Wish{kTom, HeightOfTom(k, heightlessToms.size())}, taken)) < 0) {
      needFree.push_back(i);
    }
  }

  // Toms that found no place were added after the others, so sorting restores the list order. Free
  // notes are handed out only now, as they could otherwise use up a note that a later sound's name
  // asks for.
  std::sort(needFree.begin(), needFree.end());
  for (const size_t i : needFree) notes[i] = TakeFreeNote(taken);
  return notes;
}

}  // namespace boomforge
