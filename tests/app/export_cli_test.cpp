// SPDX-License-Identifier: MIT
// Kit export from the command line, and the exports opened by the players
// themselves: fluidsynth plays the SoundFont, h2cli checks the Hydrogen kit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kits/kit_wav.h"
#include "tests/test_files.h"

namespace boomforge {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Runs the built boomforge-render as a separate process on a copied kit and judges its exit
// status, its output and the files it leaves, then has other programs open the exports. The
// fixture's Render and Kit both end in Shell, which catches the streams; arguments travel as shell
// text, so paths go through Quote, which suits those without a single quote. For the SoundFont
// test, DrumPattern makes the notes to play, FirstChannel reads the recording and BestMatch finds
// each sound in it.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// status is the exit code, or -1 when the shell did not exit by itself.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Each test gets a fresh kit copy because an export renders WAV files into the kit folder. dir_ is
// declared before kit_, which is built from its path.
class ExportCli : public ::testing::Test {
 protected:
  ExportCli() : kit_(dir_.path() / "gm") {
    fs::copy(fs::path(BOOMFORGE_TEST_DATA) / "app/fixtures/gm_kit", kit_);
  }

  // A command with its output caught. The players get a home and a temporary
  // folder of their own (h2cli unpacks a kit there and leaves it), and h2cli
  // does not wait for a JACK server to start.
  CommandRun Shell(const std::string& command) {
    const fs::path out = dir_.path() / "stdout.txt";
    const fs::path err = dir_.path() / "stderr.txt";
    fs::create_directories(dir_.path() / "tmp");
    // The settings stand before the command, so they hold for that command alone. Input from
    // /dev/null gives end of file at once to a program that would wait for typing.
    const std::string line = "HOME=" + Quote(dir_.path() / "home") +
                             " TMPDIR=" + Quote(dir_.path() / "tmp") + " JACK_NO_START_SERVER=1 " +
                             command + " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int raw = std::system(line.c_str());
    CommandRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
  }
  CommandRun Render(const std::string& args) {
    return Shell(Quote(fs::path(BOOMFORGE_STAGE_DIR) / "boomforge-render") + " " + args);
  }
  CommandRun Kit(const std::string& args) { return Render("--kit " + Quote(kit_) + " " + args); }

  TempDir dir_;
  fs::path kit_;
};

// Status 2 is for wrong arguments and 1 for work that failed. The kit k need not exist: a missing
// kit ends with 1 in the next test, so 2 shows that the arguments are judged first.
TEST_F(ExportCli, UsageErrorsExitWithTwo) {
  for (const std::string args :
       {"--export sf2 -o x.sf2", "--list-notes", "--kit k --export wav -o x",
        "--kit k --export sf2", "--kit k --export sf2 --list-notes -o x", "--kit k --map m.txt",
        "--kit k -o x", "--kit k --list-notes -o x", "--kit k --export sf2 --export sfz -o x"}) {
    const CommandRun r = Render(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("Try 'boomforge-render --help'"), std::string::npos) << args;
  }
}

TEST_F(ExportCli, ListNotesShowsTheMappingAndTheMapFileChangesIt) {
  const CommandRun plain = Kit("--list-notes");
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out,
            "kick    36  Bass Drum 1\n"
            "snare   38  Acoustic Snare\n"
            "hatcl   42  Closed Hi-Hat\n");
  EXPECT_FALSE(fs::exists(kit_ / "kick.wav")) << "listing renders nothing";

  WriteFile(dir_.path() / "map.txt", "# electric\nsnare=40\n");
  const CommandRun mapped = Kit("--list-notes --map " + Quote(dir_.path() / "map.txt"));
  EXPECT_EQ(mapped.status, 0) << mapped.err;
  EXPECT_NE(mapped.out.find("snare   40  Electric Snare\n"), std::string::npos) << mapped.out;

  const struct {
    const char* map;
    const char* error;
  } bad[] = {{"snare 40\n", "map.txt: line 1: not NAME=NOTE"},
             {"tom=45\n", "no sound tom in the kit"}};
  for (const auto& c : bad) {
    WriteFile(dir_.path() / "map.txt", c.map);
    const CommandRun r = Kit("--list-notes --map " + Quote(dir_.path() / "map.txt"));
    EXPECT_EQ(r.status, 1) << c.map;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(Kit("--list-notes --map " + Quote(dir_.path() / "none.txt")).status, 1);
  EXPECT_EQ(Render("--kit " + Quote(dir_.path() / "none") + " --list-notes").status, 1);
}

TEST_F(ExportCli, ExportRendersMissingWavsThenWritesAndReplacesOnlyWithForce) {
  const fs::path out = dir_.path() / "gm sfz";
  WriteFile(dir_.path() / "map.txt", "snare=40\n");
  const CommandRun first =
      Kit("--export sfz -o " + Quote(out) + " --map " + Quote(dir_.path() / "map.txt"));
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Wrote " + (out / "GM.sfz").string() + " and 3 WAV files in " +
                           (out / "samples").string() + "\n");
  for (const char* wav : {"kick.wav", "snare.wav", "hatcl.wav"}) {
    EXPECT_EQ(ReadFile(kit_ / wav), ReadFile(out / "samples" / wav)) << wav;
  }
  const std::string sfz = ReadFile(out / "GM.sfz");
  EXPECT_NE(sfz.find("key=40 pitch_keycenter=40 loop_mode=one_shot "
                     "amp_veltrack=100\nsample=samples/snare.wav\n"),
            std::string::npos)
      << sfz;

  // Without the map this export would give the snare key 38. The file still being equal to sfz
  // proves that nothing was replaced, and key 38 after --force proves that it then was.
  const CommandRun again = Kit("--export sfz -o " + Quote(out));
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find(out.string() + " exists (--force replaces it)"), std::string::npos)
      << again.err;
  EXPECT_EQ(ReadFile(out / "GM.sfz"), sfz);
  const CommandRun forced = Kit("--export sfz -o " + Quote(out) + " --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(ReadFile(out / "GM.sfz").find("key=38 pitch_keycenter=38"), std::string::npos);
}

TEST_F(ExportCli, ASoundThatCannotRenderStopsTheExportBeforeAnythingIsWritten) {
  // The three fixture sounds can still render; this fourth one has to stop the whole export, so no
  // SoundFont with a gap is left.
  WriteFile(kit_ / "tom.bf", "[General]\r\nVersion=Boomforge v1.0\r\n[Tone]\r\nOn=1\r\nF1=C\r\n");
  const CommandRun r = Kit("--export sf2 -o " + Quote(dir_.path() / "gm.sf2"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("1 of the kit's sounds could not be rendered; " +
                       (dir_.path() / "gm.sf2").string() + " was not written"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "gm.sf2"));
}

// The 16-bit samples of the first channel of a WAV file of any channel count.
std::vector<double> FirstChannel(const fs::path& path, int& channels) {
  const std::string b = ReadFile(path);
  // Builds the value from its last byte down, since the first is the lowest: bytes 44 AC give
  // 0xAC44 = 44100.
  const auto le = [&b](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
      v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
  };
  std::vector<double> samples;
  channels = 0;
  // at stands on the chunk's 8-byte head, so offsets into the body are 8 higher: the channel count
  // at 2 is read at 10. An odd size adds one padding byte.
  for (size_t at = 12; at + 8 <= b.size(); at += 8 + le(at + 4, 4) + (le(at + 4, 4) & 1)) {
    const std::string id = b.substr(at, 4);
    if (id == "fmt ") {
      channels = static_cast<int>(le(at + 10, 2));
      EXPECT_EQ(le(at + 12, 4), 44100u);
      EXPECT_EQ(le(at + 22, 2), 16u);
    } else if (id == "data" && channels > 0) {
      // A frame holds a 2-byte sample per channel: 400 bytes of stereo are 100 frames. Taking the
      // smaller of the stated and the present size keeps the reads inside the file.
      const size_t frames = std::min<size_t>(le(at + 4, 4), b.size() - at - 8) / (2 * channels);
      for (size_t i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(le(at + 8 + 2 * channels * i, 2)));
      }
      break;
    }
  }
  return samples;
}

// The best normalised correlation of sound within the signal at offsets from..to.
std::pair<double, size_t> BestMatch(const std::vector<double>& signal,
                                    const std::vector<double>& sound, size_t from, size_t to) {
  double soundEnergy = 0;
  for (const double s : sound) soundEnergy += s * s;
  std::pair<double, size_t> best{0.0, 0};
  for (size_t at = from; at <= to && at + sound.size() <= signal.size(); ++at) {
    double dot = 0;
    double energy = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
      dot += signal[at + i] * sound[i];
      energy += signal[at + i] * signal[at + i];
    }
    // Dividing by both energies takes the loudness out: a louder or softer copy scores 1 whatever
    // the player's volume. A silent stretch would divide by zero and scores 0 instead.
    const double c = energy > 0 ? dot / std::sqrt(energy * soundEnergy) : 0;
    if (c > best.first) best = {c, at};
  }
  return best;
}

// A type 0 MIDI file: each note struck on the drum channel for a tenth of a second.
std::string DrumPattern(const std::vector<std::pair<int, double>>& strikes) {
  constexpr int kTicksPerSecond = 960;  // 480 per quarter at the default 120 per minute
  // MIDI delta times go 7 bits to a byte, high part first, with the top bit set on each byte but
  // the last: 2784 becomes 95 60.
  const auto variable = [](uint32_t v) {
    std::string bytes(1, static_cast<char>(v & 0x7F));
    while ((v >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return bytes;
  };
  std::string track;
  uint32_t now = 0;
  for (const auto& [note, seconds] : strikes) {
    const auto on = static_cast<uint32_t>(seconds * kTicksPerSecond);
    // Delta times count from the previous event. on - now is unsigned, so strikes have to be in
    // time order and at least a tenth of a second apart: 0 s and 3 s give 2880 - 96 = 2784 ticks.
    track += variable(on - now) + "\x99" + static_cast<char>(note) + "\x7F";
    track += variable(kTicksPerSecond / 10) + "\x89" + static_cast<char>(note) + '\0';
    now = on + kTicksPerSecond / 10;
  }
  // Three more seconds let the last sound ring out before the track ends. The length 3 is given
  // because the event ends in a zero byte, which a plain C string would lose.
  track += variable(3 * kTicksPerSecond) + std::string("\xFF\x2F\x00", 3);
  const auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // 14 is stated because a C string would stop at the first zero byte. The track's length goes
  // before it, so the track has to be complete by now.
  return std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14) + "MTrk" +
         be32(static_cast<uint32_t>(track.size())) + track;
}

TEST_F(ExportCli, FluidsynthPlaysEachSoundOfTheSoundFontOnItsNote) {
  const fs::path sf2 = dir_.path() / "gm.sf2";
  const CommandRun exported = Kit("--export sf2 -o " + Quote(sf2));
  ASSERT_EQ(exported.status, 0) << exported.err;
  // 36, 38 and 42 are the notes that --list-notes gives for the kick, the snare and the closed
  // hat. Three seconds keep the sounds apart.
  WriteFile(dir_.path() / "pattern.mid", DrumPattern({{36, 0.0}, {38, 3.0}, {42, 6.0}}));
  const fs::path played = dir_.path() / "played.wav";
  // -F renders to a file rather than to a sound card, and -R 0 -C 0 turn off reverb and chorus,
  // which would blur the match with the plain WAV.
  const CommandRun r = Shell("fluidsynth -ni -F " + Quote(played) + " -r 44100 -R 0 -C 0 " +
                             Quote(sf2) + " " + Quote(dir_.path() / "pattern.mid"));
  ASSERT_EQ(r.status, 0) << "fluidsynth (scripts/deps.sh installs it): " << r.err;
  int channels = 0;
  const std::vector<double> signal = FirstChannel(played, channels);
  ASSERT_GT(channels, 0);

  // The player starts a note within its own block of samples; 2048 is ample.
  constexpr size_t kLatency = 2048;
  const std::vector<std::pair<const char*, double>> strikes = {
      {"kick.wav", 0.0}, {"snare.wav", 3.0}, {"hatcl.wav", 6.0}};
  for (const auto& [wav, seconds] : strikes) {
    int soundChannels = 0;
    const std::vector<double> sound = FirstChannel(kit_ / wav, soundChannels);
    ASSERT_EQ(soundChannels, 1);
    // Each sound is looked for at all three strikes: it must match at its own and not at the other
    // two, so swapped notes would be caught.
    for (const auto& [other, otherSeconds] : strikes) {
      const auto at = static_cast<size_t>(otherSeconds * 44100);
      const auto [correlation, found] = BestMatch(signal, sound, at, at + kLatency);
      if (other == wav) {
        EXPECT_GE(correlation, 0.95) << wav << " at " << found;
      } else {
        EXPECT_LT(correlation, 0.5) << wav << " where " << other << " was struck";
      }
    }
  }
}

TEST_F(ExportCli, H2cliAcceptsTheHydrogenKit) {
  const fs::path kit = dir_.path() / "gm.h2drumkit";
  const CommandRun exported = Kit("--export hydrogen -o " + Quote(kit));
  ASSERT_EQ(exported.status, 0) << exported.err;
  const CommandRun checked = Shell("h2cli --check " + Quote(kit));
  EXPECT_EQ(checked.status, 0) << "h2cli (scripts/deps.sh installs hydrogen): " << checked.out
                               << checked.err;
  EXPECT_NE(checked.out.find("is valid"), std::string::npos) << checked.out;

  // The check reads the kit's file: one that breaks the format is refused.
  const fs::path unpacked = dir_.path() / "unpacked";
  fs::create_directory(unpacked);
  ASSERT_EQ(Shell("tar xzf " + Quote(kit) + " -C " + Quote(unpacked)).status, 0);
  const fs::path xml = unpacked / "GM/drumkit.xml";
  std::string text = ReadFile(xml);
  // Both texts have 14 characters. If the tag were absent, find would give npos and replace would
  // throw, so the test cannot pass with the kit left unchanged.
  text.replace(text.find("<isMuted>false"), 14, "<isMuted>maybe");
  WriteFile(xml, text);
  const fs::path broken = dir_.path() / "broken.h2drumkit";
  ASSERT_EQ(Shell("tar czf " + Quote(broken) + " -C " + Quote(unpacked) + " GM").status, 0);
  const CommandRun refused = Shell("h2cli --check " + Quote(broken));
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.out.find("INVALID"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace boomforge
