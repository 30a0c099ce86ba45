// SPDX-License-Identifier: MIT
#include "kits/kit_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kits/kit_wav.h"
#include "kits/sf2_writer.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Exports a small kit as an SFZ folder, an SF2 file and a Hydrogen archive, then reads each result
// back and compares it with the samples that went in. The fixture writes the kit's WAVs and
// remembers their samples; a note plan is made from the folder and handed to the writer. SFZ text
// and RIFF chunks are decoded here by small independent readers, so that the writers are not
// checked against themselves. The remaining tests cover existing targets, unusable WAVs and writes
// that fail, checking what is left on disk each time.
std::vector<int16_t> Ramp(size_t length, int16_t step) {
  std::vector<int16_t> samples(length);
  // Values start at -15000 and stay below 15000, so they fit 16 bits. With step 17, index 2399
  // gives 40783, which wraps to 10783 and ends as -4217. The index is cast to int because unsigned
  // arithmetic could not go below zero.
  for (size_t i = 0; i < length; ++i)
    samples[i] = static_cast<int16_t>((static_cast<int>(i) * step) % 30000 - 15000);
  return samples;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Directory order is unspecified, so the names are sorted to be comparable. The sort is by bytes,
// capitals first, and subfolders are named but not entered.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

uint32_t Le32(const std::string& b, size_t at) {
  // Bytes go through unsigned char so that values above 127 are not sign-extended. The top byte is
  // widened to 32 bits unsigned before its shift, as it could overflow an int. The bytes 44 AC 00
  // 00 in hex give 44100.
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8 |
                               static_cast<unsigned char>(b[at + 2]) << 16) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
// Reads a fixed-width text field padded with zero bytes. If the text fills the whole width there
// is no zero byte, and the field is returned in full.
std::string Field(const std::string& b, size_t at, size_t length) {
  const std::string s = b.substr(at, length);
  return s.substr(0, s.find('\0'));
}

// The chunks of a RIFF list body, by id, LIST chunks by their type.
std::map<std::string, std::string> Chunks(const std::string& body) {
  std::map<std::string, std::string> chunks;
  // Goes on only while a whole eight-byte header, id and length, is left.
  for (size_t at = 0; at + 8 <= body.size();) {
    const std::string id = body.substr(at, 4);
    const uint32_t length = Le32(body, at + 4);
    // An ASSERT cannot be used in a function that returns a value, so this only records the
    // failure; substr then clips the data to what is there.
    EXPECT_LE(at + 8 + length, body.size()) << id;
    std::string data = body.substr(at + 8, length);
    // A LIST body begins with its four-letter type, which becomes the key, and the rest can be
    // passed to this function again to open the next level.
    if (id == "LIST") {
      chunks[data.substr(0, 4)] = data.substr(4);
    } else {
      chunks[id] = data;
    }
    // RIFF pads chunks of odd length to an even one without counting the extra byte: a length of 5
    // moves on by 8 + 5 + 1 = 14.
    at += 8 + length + (length & 1);
  }
  return chunks;
}

// A kit of WAVs written directly, so that no render is needed: a sound with its
// file, a WAV-only sound whose name has a blank, and two hi-hats.
class KitExportTest : public ::testing::Test {
 protected:
  // The folder must exist before the first file is written into it.
  KitExportTest() : kit_(dir_.path() / "rock") {
    fs::create_directories(kit_);
    AddWav("kick.wav", Ramp(3000, 7));
    WriteFile(kit_ / "kick.bf", "[General]\r\nVersion=Boomforge v1.0\r\n[Tone]\r\nOn=1\r\n");
    AddWav("Snare Drum.wav", Ramp(2000, 11));
    AddWav("hatcl.wav", Ramp(1200, 13));
    AddWav("HATOP.wav", Ramp(2400, 17));
  }

  // Samples are remembered under the file name without its extension, which is how the tests look
  // them up after reading an export.
  void AddWav(const std::string& name, const std::vector<int16_t>& samples) {
    WriteFile(kit_ / name, KitWavBytes(samples));
    wavs_[fs::path(name).stem().string()] = samples;
  }

  // Makes the note plan from the folder as it is now. A failure is recorded with its reason and an
  // empty plan is returned, so the calling test goes on.
  KitNotes Plan(const std::vector<NoteOverride>& overrides = {}) {
    std::string error;
    auto kit = PlanKitNotes(kit_, overrides, error);
    EXPECT_TRUE(kit) << error;
    return kit.value_or(KitNotes{});
  }

  // Plans anew on each call, so files a test adds to or removes from the kit in between take
  // effect.
  ExportResult Export(ExportFormat format, const fs::path& out, bool replace = false) {
    return WriteKitExport(Plan(), format, out, replace);
  }

  // Must stay declared before kit_, whose initialiser uses its path; members are built in order of
  // declaration.
  TempDir dir_;
  fs::path kit_;
  std::map<std::string, std::vector<int16_t>> wavs_;
};

TEST_F(KitExportTest, PlanGivesEverySoundOfTheListItsNoteInNoteOrder) {
  const KitNotes kit = Plan();
  EXPECT_EQ(kit.kitName, "ROCK");
  ASSERT_EQ(kit.sounds.size(), 4u);
  // The order is by note, not by name: HATOP comes last because of its 46.
  EXPECT_EQ(NoteListText(kit),
            "kick         36  Bass Drum 1\n"
            "Snare Drum   38  Acoustic Snare\n"
            "hatcl        42  Closed Hi-Hat\n"
            "HATOP        46  Open Hi-Hat\n");
  EXPECT_EQ(kit.sounds[0].soundFile, kit_ / "kick.bf");
  EXPECT_TRUE(kit.sounds[1].soundFile.empty());
  EXPECT_EQ(kit.sounds[1].wav, kit_ / "Snare Drum.wav");
  EXPECT_EQ(kit.sounds[1].fileName, "Snare Drum.wav");
  // The override matches the sound without regard to case. It takes note 36, which kick had, so
  // kick moves to 35 and the order follows the new notes.
  const KitNotes mapped = Plan({{"snare drum", 36}});
  EXPECT_EQ(mapped.sounds[0].name, "kick");
  EXPECT_EQ(mapped.sounds[0].note, 35);
  EXPECT_EQ(mapped.sounds[1].name, "Snare Drum");
  EXPECT_EQ(mapped.sounds[1].note, 36);

  std::string error;
  EXPECT_FALSE(PlanKitNotes(kit_ / "missing", {}, error));
  EXPECT_EQ(error, "not a directory: " + (kit_ / "missing").string());
  fs::create_directory(dir_.path() / "empty");
  // With the trailing slash the last path component is empty, yet the message must still name the
  // kit.
  EXPECT_FALSE(PlanKitNotes(dir_.path() / "empty/", {}, error));
  EXPECT_EQ(error, "the kit EMPTY has no sounds");
}

TEST_F(KitExportTest, NamesThatPlayersWouldMisreadOrThatDifferOnlyInCaseGetSafeDistinctFiles) {
  AddWav("hat<1>.wav", Ramp(100, 3));
  AddWav("Hatcl.wav", Ramp(100, 5));
  AddWav("fx\nsample=x.wav", Ramp(100, 5));
  // The name holds one valid two-byte UTF-8 character and one byte, FF, that never occurs in
  // UTF-8. The shown name keeps the first and turns the second into '?', while the file name gets
  // an underscore for each of the three bytes.
  AddWav("caf\xC3\xA9 \xFF.wav", Ramp(100, 5));
  const KitNotes kit = Plan();
  std::map<std::string, std::string> files;
  for (const ExportSound& s : kit.sounds) files[s.name] = s.fileName;
  EXPECT_EQ(files["hat<1>"], "hat_1_.wav");
  // Compared in lower case, since two names differing only in case would overwrite each other on a
  // file system that ignores it. Which of the two is renamed is left open.
  EXPECT_NE(Lower(files["hatcl"]), Lower(files["Hatcl"]));
  // A line break in a name cannot add a line to the SFZ; bytes that are not UTF-8 stay out of the
  // XML.
  EXPECT_EQ(files["fx?sample=x"], "fx_sample_x.wav");
  EXPECT_EQ(files["caf\xC3\xA9 ?"], "caf__ _.wav");
  const std::string sfz = SfzText(kit);
  EXPECT_EQ(sfz.find("\nsample=x"), std::string::npos);
  EXPECT_NE(HydrogenDrumkitXml(kit).find("<name>caf\xC3\xA9 ?</name>"), std::string::npos);
}

TEST_F(KitExportTest, SfzParsesBackToOneOneShotRegionPerSoundOnItsNote) {
  const fs::path out = dir_.path() / "rock sfz";
  const ExportResult result = Export(ExportFormat::Sfz, out);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.summary, "Wrote " + (out / "ROCK.sfz").string() + " and 4 WAV files in " +
                                (out / "samples").string());
  EXPECT_EQ(Names(out), (std::vector<std::string>{"ROCK.sfz", "samples"}));

  // Headers and opcodes as an SFZ player reads them; sample= takes the rest of its line.
  std::istringstream text(ReadFile(out / "ROCK.sfz"));
  std::vector<std::string> headers;
  std::vector<std::map<std::string, std::string>> regions;
  // Collects opcodes met before the first region header, whichever header they stand under.
  std::map<std::string, std::string> global;
  for (std::string line; std::getline(text, line);) {
    // Drops a comment up to the end of the line; when there is none, find returns npos and the
    // line is kept whole.
    line = line.substr(0, line.find("//"));
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word.front() == '<') {
        headers.push_back(word);
        if (word == "<region>") regions.emplace_back();
        continue;
      }
      const size_t equals = word.find('=');
      ASSERT_NE(equals, std::string::npos) << word;
      std::string value = word.substr(equals + 1);
      // Splitting at blanks yields only "samples/Snare" for the snare, so the rest of the line, "
      // Drum.wav", is added here.
      if (word.substr(0, equals) == "sample") {
        std::string rest;
        std::getline(words, rest);
        value += rest;
      }
      (regions.empty() ? global : regions.back())[word.substr(0, equals)] = value;
    }
  }
  ASSERT_GE(headers.size(), 2u);
  EXPECT_EQ(headers[0], "<control>");
  EXPECT_EQ(headers[1], "<global>");
  EXPECT_EQ(global["loop_mode"], "one_shot");
  ASSERT_EQ(regions.size(), 4u);

  const std::map<std::string, std::string> expected = {{"samples/kick.wav", "36"},
                                                       {"samples/Snare Drum.wav", "38"},
                                                       {"samples/hatcl.wav", "42"},
                                                       {"samples/HATOP.wav", "46"}};
  for (auto& region : regions) {
    const std::string sample = region["sample"];
    // Stops here on an unknown sample, because the calls to at below would throw.
    ASSERT_TRUE(expected.count(sample)) << sample;
    EXPECT_EQ(region["key"], expected.at(sample)) << sample;
    EXPECT_EQ(region["pitch_keycenter"], expected.at(sample)) << sample;
    EXPECT_EQ(region["loop_mode"], "one_shot");
    EXPECT_EQ(region["amp_veltrack"], "100");
    // Only the two hi-hats may carry off_by, the opcode by which one sound cuts off another. Two
    // spellings are searched because the files are named hatcl and HATOP.
    const bool hat =
        sample.find("hat") != std::string::npos || sample.find("HAT") != std::string::npos;
    EXPECT_EQ(region.count("off_by"), hat ? 1u : 0u) << sample;
    std::string error;
    const auto samples = ReadKitWav((out / sample).string(), error);
    ASSERT_TRUE(samples) << sample << ": " << error;
    EXPECT_EQ(*samples, wavs_[fs::path(sample).stem().string()]) << sample;
  }
}

TEST_F(KitExportTest, Sf2HoldsOnePercussionPresetWhoseZonesPlayEachSampleUnchangedOnItsNote) {
  const fs::path out = dir_.path() / "rock.sf2";
  const ExportResult result = Export(ExportFormat::Sf2, out);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.summary, "Wrote " + out.string() + " (4 sounds)");
  const std::string file = ReadFile(out);
  ASSERT_EQ(file.substr(0, 4), "RIFF");
  // The RIFF length leaves out its own eight bytes of id and length.
  ASSERT_EQ(Le32(file, 4), file.size() - 8);
  ASSERT_EQ(file.substr(8, 4), "sfbk");
  // Skips the id, the length and the form type, four bytes each. Each further call to Chunks opens
  // one more level.
  auto top = Chunks(file.substr(12));
  const auto info = Chunks(top["INFO"]);
  // The length is given because the string holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(info.at("ifil"), std::string("\x02\x00\x01\x00", 4));
  EXPECT_EQ(Field(info.at("isng"), 0, 64), "EMU8000");
  EXPECT_EQ(Field(info.at("INAM"), 0, 256), "ROCK");
  EXPECT_EQ(info.at("INAM").size() % 2, 0u);
  const std::string smpl = Chunks(top["sdta"]).at("smpl");
  auto pdta = Chunks(top["pdta"]);

  const std::string& phdr = pdta["phdr"];
  // One preset and the closing record, 38 bytes each. The other tables of this block end with such
  // an extra record too.
  ASSERT_EQ(phdr.size(), 2u * 38);
  EXPECT_EQ(Field(phdr, 0, 20), "ROCK");
  EXPECT_EQ(Le16(phdr, 20), 0);    // preset
  EXPECT_EQ(Le16(phdr, 22), 128);  // bank
  EXPECT_EQ(Field(phdr, 38, 20), "EOP");
  EXPECT_EQ(pdta["pgen"], std::string("\x29\x00\x00\x00\x00\x00\x00\x00", 8));  // instrument 0
  // Ten bytes are a single modulator record, the closing one, so no modulators are defined.
  EXPECT_EQ(pdta["pmod"].size(), 10u);
  EXPECT_EQ(pdta["imod"].size(), 10u);
  ASSERT_EQ(pdta["inst"].size(), 2u * 22);
  // The closing instrument record holds the index of the first zone past the real ones. With 4
  // there, the one instrument owns zones 0 to 3.
  EXPECT_EQ(Le16(pdta["inst"], 22 + 20), 4);

  const std::string& ibag = pdta["ibag"];
  const std::string& igen = pdta["igen"];
  const std::string& shdr = pdta["shdr"];
  ASSERT_EQ(ibag.size(), 5u * 4);
  ASSERT_EQ(shdr.size(), 5u * 46);
  EXPECT_EQ(Field(shdr, 4 * 46, 20), "EOS");
  const std::map<std::string, int> notes = {
      {"kick", 36}, {"Snare Drum", 38}, {"hatcl", 42}, {"HATOP", 46}};
  for (size_t zone = 0; zone < 4; ++zone) {
    std::map<int, uint16_t> gens;
    std::vector<int> order;
    // A zone's generators run from its own index up to that of the next zone. The fifth, closing
    // zone record gives the last zone its end.
    for (size_t g = Le16(ibag, zone * 4); g < Le16(ibag, zone * 4 + 4); ++g) {
      order.push_back(Le16(igen, g * 4));
      gens[order.back()] = Le16(igen, g * 4 + 2);
    }
    ASSERT_FALSE(order.empty());
    // The SF2 format requires this order: a key range counts only at the front, and whatever
    // follows the sample number is ignored.
    EXPECT_EQ(order.front(), 43);  // keyRange first
    EXPECT_EQ(order.back(), 53);   // sampleID last
    // Zones are tied to samples by this number, so the test does not depend on the order in which
    // the samples are stored.
    const size_t id = gens[53];
    const std::string name = Field(shdr, id * 46, 20);
    ASSERT_TRUE(notes.count(name)) << name;
    const int note = notes.at(name);
    // The low and high key share one word, a byte each. For note 38 both are 38, giving 38 + 38 *
    // 256 = 9766, so the zone answers to that key alone.
    EXPECT_EQ(gens[43], note | note << 8) << name;
    EXPECT_EQ(gens[58], note) << name;  // overridingRootKey
    // A zone without this generator passes as well, since the map then yields 0, which is also the
    // format's default.
    EXPECT_EQ(gens[54], 0) << name;     // no loop
    // Generator 57 is the exclusive class, through which the open and closed hi-hat silence each
    // other; other sounds must not have it.
    EXPECT_EQ(gens.count(57), note == 42 || note == 46 ? 1u : 0u) << name;
    // Start and end count samples, not bytes, hence the factor 2 wherever they index the data
    // below. The end is one past the last sample.
    const uint32_t start = Le32(shdr, id * 46 + 20);
    const uint32_t end = Le32(shdr, id * 46 + 24);
    EXPECT_EQ(Le32(shdr, id * 46 + 36), 44100u);
    EXPECT_EQ(static_cast<unsigned char>(shdr[id * 46 + 40]), note);
    EXPECT_EQ(Le16(shdr, id * 46 + 44), 1);  // mono
    const std::vector<int16_t>& samples = wavs_[name];
    ASSERT_EQ(end - start, samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      ASSERT_EQ(static_cast<int16_t>(Le16(smpl, 2 * (start + i))), samples[i]) << name << " " << i;
    }
    // Silence has to follow each sample, because players read a little past the end when they
    // interpolate.
    EXPECT_EQ(smpl.substr(2 * end, 2 * kSf2SamplePadding),
              std::string(2 * kSf2SamplePadding, '\0'));
  }
  // The four sounds make 8600 samples. With one stretch of padding for each, at two bytes a
  // sample, nothing else fits in the chunk.
  EXPECT_EQ(smpl.size(), 2 * (3000 + 2000 + 1200 + 2400 + 4 * kSf2SamplePadding));
}

TEST_F(KitExportTest, HydrogenKitIsATarGzOfAFolderWithTheXmlAndTheWavs) {
  const fs::path out = dir_.path() / "rock.h2drumkit";
  const ExportResult result = Export(ExportFormat::Hydrogen, out);
  ASSERT_TRUE(result.ok) << result.error;
  const fs::path unpacked = dir_.path() / "unpacked";
  fs::create_directory(unpacked);
  // Unpacks with the system's tar rather than own code, so the archive is checked by an
  // independent reader. The quotes keep paths with blanks in one piece.
  ASSERT_EQ(
      std::system(("tar xzf \"" + out.string() + "\" -C \"" + unpacked.string() + "\"").c_str()),
      0);
  // Everything lies in one folder named after the kit, so unpacking scatters no loose files.
  EXPECT_EQ(Names(unpacked), std::vector<std::string>{"ROCK"});
  EXPECT_EQ(Names(unpacked / "ROCK"),
            (std::vector<std::string>{"HATOP.wav", "Snare Drum.wav", "drumkit.xml", "hatcl.wav",
                                      "kick.wav"}));
  const std::string xml = ReadFile(unpacked / "ROCK/drumkit.xml");
  // The kit has not changed since the export, so a new plan must give the same text.
  EXPECT_EQ(xml, HydrogenDrumkitXml(Plan()));
  EXPECT_NE(xml.find("<name>ROCK</name>"), std::string::npos);
  EXPECT_NE(xml.find("<name>Snare Drum</name>"), std::string::npos);
  EXPECT_NE(xml.find("<midiOutNote>38</midiOutNote>"), std::string::npos);
  EXPECT_NE(xml.find("<filename>Snare Drum.wav</filename>"), std::string::npos);
  std::string error;
  const auto snare = ReadKitWav((unpacked / "ROCK/Snare Drum.wav").string(), error);
  ASSERT_TRUE(snare) << error;
  EXPECT_EQ(*snare, wavs_["Snare Drum"]);
}

TEST_F(KitExportTest, AnExistingTargetIsReplacedOnlyWhenAsked) {
  struct Case {
    ExportFormat format;
    const char* target;
  };
  for (const Case c : {Case{ExportFormat::Sfz, "old sfz"}, Case{ExportFormat::Sf2, "old.sf2"},
                       Case{ExportFormat::Hydrogen, "old.h2drumkit"}}) {
    const fs::path out = dir_.path() / c.target;
    // The SFZ target is a folder, laid out here like an earlier export with an .sfz file beside
    // samples; the other two formats write a single file.
    if (c.format == ExportFormat::Sfz) {
      fs::create_directories(out / "samples");
      WriteFile(out / "OLD.sfz", "old");
      WriteFile(out / "samples/old.wav", "old");
    } else {
      WriteFile(out, "old");
    }
    const ExportResult refused = Export(c.format, out);
    EXPECT_FALSE(refused.ok) << c.target;
    EXPECT_EQ(refused.error, out.string() + " exists (--force replaces it)");
    // A refusal must leave the old content as it was.
    EXPECT_EQ(ReadFile(c.format == ExportFormat::Sfz ? out / "OLD.sfz" : out), "old");

    const ExportResult replaced = Export(c.format, out, true);
    ASSERT_TRUE(replaced.ok) << replaced.error;
    if (c.format == ExportFormat::Sfz) {
      // The folder is replaced, not merged: OLD.sfz is gone, and the count of 4 below shows that
      // samples/old.wav is too.
      EXPECT_EQ(Names(out), (std::vector<std::string>{"ROCK.sfz", "samples"}));
      EXPECT_EQ(Names(out / "samples").size(), 4u);
    } else {
      // The old content was three bytes, so the size alone proves that the file is new.
      EXPECT_GT(fs::file_size(out), 1000u);
    }
  }
  // Only the kit's own files and the targets remain: no temporary names are left.
  EXPECT_EQ(Names(dir_.path()),
            (std::vector<std::string>{"old sfz", "old.h2drumkit", "old.sf2", "rock"}));
}

TEST_F(KitExportTest, AnSfzFolderGoesIntoAnEmptyFolderButNeverOverOtherFiles) {
  const fs::path empty = dir_.path() / "empty";
  fs::create_directory(empty);
  EXPECT_TRUE(Export(ExportFormat::Sfz, empty).ok);
  EXPECT_TRUE(fs::exists(empty / "ROCK.sfz"));

  const fs::path home = dir_.path() / "home";
  fs::create_directory(home);
  WriteFile(home / "letter.txt", "keep");
  // Even with replacement asked for, a folder holding files that are not from an export is refused
  // and kept.
  const ExportResult result = Export(ExportFormat::Sfz, home, true);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            home.string() + " is a folder that holds other files; it was not replaced");
  EXPECT_EQ(Names(home), std::vector<std::string>{"letter.txt"});

  const fs::path file = dir_.path() / "file";
  WriteFile(file, "keep");
  // A target of the wrong kind is refused in both directions, and replacement does not override
  // that.
  EXPECT_EQ(Export(ExportFormat::Sfz, file, true).error, file.string() + " is not a folder");
  EXPECT_EQ(Export(ExportFormat::Sf2, home, true).error, home.string() + " is not a file");
  // The folder that is to hold the target must exist already; it is not created.
  EXPECT_EQ(Export(ExportFormat::Sf2, dir_.path() / "no/such.sf2").error,
            "no such folder: " + (dir_.path() / "no").string());
}

TEST_F(KitExportTest, NothingIsWrittenWhenASoundHasNoUsableWav) {
  const fs::path out = dir_.path() / "out.sf2";
  WriteFile(kit_ / "tom.bf", "[General]\r\nVersion=Boomforge v1.0\r\n");
  EXPECT_EQ(Export(ExportFormat::Sf2, out).error, "tom has no WAV file");
  // Removed so that the next exports fail because of clap.wav and not again because of tom.
  fs::remove(kit_ / "tom.bf");

  std::string stereo = KitWavBytes(Ramp(100, 1));
  // In a WAV that starts with its format chunk, byte 22 is the low byte of the channel count, so
  // the file now claims two channels.
  stereo[22] = 2;
  WriteFile(kit_ / "clap.wav", stereo);
  EXPECT_EQ(Export(ExportFormat::Sf2, out).error,
            (kit_ / "clap.wav").string() + ": not 16-bit mono 44.1 kHz PCM");
  WriteFile(kit_ / "clap.wav", "RIFF....WAVEjunk");
  EXPECT_EQ(Export(ExportFormat::Sf2, out).error,
            (kit_ / "clap.wav").string() + ": not a WAV file");
  // No export file and no temporary one may appear beside the kit after three failures.
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"rock"});
}

TEST_F(KitExportTest, AFullDiskLeavesTheOldTargetAndNoTemporaryFile) {
  struct sigaction ignore {
  }, previous{};
  // Going over the file size limit sends SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails with an error instead, just as on a full disk.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  for (const ExportFormat format : {ExportFormat::Sfz, ExportFormat::Sf2, ExportFormat::Hydrogen}) {
    const fs::path out = dir_.path() / ("full" + std::string(ExportExtension(format)));
    // SFZ gets no old target, so its case checks instead that a failed export leaves no half-made
    // folder.
    if (format == ExportFormat::Sf2 || format == ExportFormat::Hydrogen) WriteFile(out, "old");
    const KitNotes kit = Plan();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Below the size of the kit's WAVs, the smallest of which holds 2400 bytes of samples, so each
    // format fails partway. Only the soft limit is lowered, because an ordinary process could not
    // raise the hard one again.
    small.rlim_cur = 500;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit is lifted right after this call, before any check, so that it affects neither the
    // test's own output nor the files written in the next round.
    const ExportResult result = WriteKitExport(kit, format, out, true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(result.ok) << ExportFormatName(format);
    EXPECT_NE(result.error.find(dir_.path().string()), std::string::npos) << result.error;
    if (format == ExportFormat::Sfz) {
      EXPECT_FALSE(fs::exists(out));
    } else {
      EXPECT_EQ(ReadFile(out), "old");
      // Cleared away so that the check below can expect the kit alone, and any other name there is
      // a leftover.
      fs::remove(out);
    }
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"rock"}) << ExportFormatName(format);
  }
  ::sigaction(SIGXFSZ, &previous, nullptr);
}

TEST(ExportFormats, NamesAndExtensions) {
  // Names are read without regard to case, and an unknown one gives an empty result.
  EXPECT_EQ(ExportFormatFromName("SFZ"), ExportFormat::Sfz);
  EXPECT_EQ(ExportFormatFromName("sf2"), ExportFormat::Sf2);
  EXPECT_EQ(ExportFormatFromName("hydrogen"), ExportFormat::Hydrogen);
  EXPECT_FALSE(ExportFormatFromName("wav"));
  EXPECT_EQ(ExportExtension(ExportFormat::Hydrogen), ".h2drumkit");
  EXPECT_EQ(ExportFormatName(ExportFormat::Sf2), "sf2");
}

}  // namespace
}  // namespace boomforge
