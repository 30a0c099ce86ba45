// SPDX-License-Identifier: MIT
// boomforge-render: renders sound files to WAV files without the window.

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "kits/generation.h"
#include "kits/kit_export.h"
#include "kits/render_queue.h"
#include "platform/profile_file.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "platform/atomic_file.h"
#include "synth/render.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

// Renders drum sounds from the command line. Run turns the arguments into one Options value,
// checks which of them go together, and starts one of four modes: render listed files, render a
// kit, list a kit's notes, or export a kit. When listed files are rendered, one set of parameters,
// envelopes and engine state passes through the inputs in order, while the WAVs come from a thread
// queue or from a batch on this thread. Problems and progress go to standard error, which keeps
// standard output free for a WAV, a note list or an export summary.
constexpr const char* kVersion = "1.2.0";
constexpr const char* kCopyright =
    "Copyright (c) 2026 The Boomforge developers\n"
    "Released under the MIT licence: you may use, change and share it freely;\n"
    "it comes without any warranty.\n";
// The status 2 comes only from UsageError. One bad input among many gives 1, even though the WAVs
// of the others are written.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: boomforge-render [OPTION...] FILE.bf [FILE.bf ...]\n"
    "       boomforge-render [OPTION...] -o OUT.wav FILE.bf\n"
    "       boomforge-render [OPTION...] --kit DIR [--force]\n"
    "       boomforge-render [OPTION...] --kit DIR --export FORMAT -o OUT [--map FILE] [--force]\n"
    "       boomforge-render --kit DIR --list-notes [--map FILE]\n"
    "\n"
    "Renders each sound file to the WAV file of the same name beside it\n"
    "(kick1.bf gives kick1.wav). Each file is loaded over the one before,\n"
    "as the window loads them.\n"
    "\n"
    "The noise of a sound comes from one random generator that starts afresh\n"
    "in each run and runs on across the files of the run: a file's WAV\n"
    "depends on the files rendered before it in the same run. The same files\n"
    "in the same order give the same WAVs, whatever the number of jobs.\n"
    "\n"
    "  -o OUT.wav     render the one sound file to OUT.wav; -o - writes the\n"
    "                 WAV to standard output\n"
    "  --outdir DIR   write the WAVs into DIR instead of beside the sound files\n"
    "  --kit DIR      render every sound of the kit DIR that has no WAV file yet\n"
    "  --force        with --kit: render every sound again;\n"
    "                 with --export: replace an existing OUT\n"
    "  --export FORMAT  render the sounds of the kit that have no WAV file yet,\n"
    "                 then write the kit to OUT as an instrument, every sound on\n"
    "                 its General MIDI drum note: sfz (OUT is a folder), sf2 (a\n"
    "                 SoundFont 2 file) or hydrogen (a .h2drumkit file)\n"
    "  --map FILE     lines NAME=NOTE that put sounds on other notes\n"
    "  --list-notes   show the note of every sound of the kit\n"
    "  -j, --jobs N   render on N threads (default: one per core); 1 renders\n"
    "                 one sound at a time\n"
    "  -q, --quiet    print no progress, only problems\n"
    "  -v, --verbose  print each WAV written with its length and peak\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n";

// An empty string stands for "not given". Run keeps separate flags for -o, --kit and --outdir, so
// that it can tell an empty value from a missing option.
struct Options {
  std::vector<std::string> inputs;
  std::string output;
  std::string outdir;
  std::string kit;
  bool force = false;
  std::string exportFormat;
  std::string map;
  bool listNotes = false;
  int jobs = 0;  // 0: one per core
  bool quiet = false;
  bool verbose = false;
};

// Only RenderFiles gives this output name a meaning of its own; an export hands it on as it
// stands.
constexpr const char* kStandardOutput = "-";
constexpr int kMostJobs = 1024;

int UsageError(const std::string& problem) {
  std::cerr << "boomforge-render: " << problem << "\n"
            << "Try 'boomforge-render --help' for more information.\n";
  return kExitUsage;
}

// "kick.wav: 0.435 s, peak -0.8 dBFS\n", for standard error.
std::string WrittenLine(const std::string& wav, const RenderResult& result) {
  char line[96];
  // The rate is fixed: 19184 samples give 19184 / 44100 = 0.435 s.
  const double seconds = static_cast<double>(result.samples) / 44100.0;
  // A peak of 0 has no level in decibels, since log10(0) is minus infinity, so silence is put in
  // words.
  if (result.peak == 0) {
    std::snprintf(line, sizeof line, ": %.3f s, silent\n", seconds);
  } else {
    // A peak of 29900 gives 20 * log10(29900 / 32768) = -0.8 dBFS. The path is joined on outside
    // the buffer, so its length cannot cut this text short.
    std::snprintf(line, sizeof line, ": %.3f s, peak %.1f dBFS\n", seconds,
                  20 * std::log10(static_cast<double>(result.peak) / 32768.0));
  }
  return wav + line;
}

// The limit of four digits keeps std::stoi within its range, and the digit test rules out signs
// and blanks. "0008" gives 8; "0" and "1025" pass the first test but fail the range check.
std::optional<int> JobCount(const std::string& text) {
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  const int jobs = std::stoi(text);
  if (jobs < 1 || jobs > kMostJobs) return std::nullopt;
  return jobs;
}

// The reason goes in brackets after the message: an empty message with the reason "disk full"
// gives "render failed (disk full)".
std::string FailureText(const RenderResult& result) {
  std::string text = result.message.empty() ? "render failed" : result.message;
  if (!result.reason.empty()) text += " (" + result.reason + ")";
  return text;
}

// Only the last extension is replaced: "kick.old.bf" gives "kick.old.wav", and "kick" gives
// "kick.wav". An input already named "kick.wav" maps to itself, which RenderFiles refuses as an
// overwrite.
std::string WavPathFor(const std::string& soundFile) {
  fs::path path(soundFile);
  path.replace_extension(".wav");
  return path.string();
}

// Bytes outside A to Z stay as they are, so UTF-8 sequences remain intact and the locale plays no
// part.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Where paths lead, for comparing them: the directory resolved, the name as
// given. Each directory is resolved once: the files of a command line share a few.
class PathResolver {
 public:
  // A name that is itself a symbolic link is not followed; only its directory is. If no absolute
  // path can be made, the text comes back unchanged.
  std::string Resolved(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    const fs::path parent = absolute.parent_path();
    // A miss inserts an empty path that is filled in below; a hit leaves the stored directory
    // alone.
    auto [known, added] = directories_.try_emplace(parent.string());
    if (added) {
      const fs::path directory = fs::weakly_canonical(parent, ec);
      // A directory that cannot be resolved is stored in its absolute form, so later files in it
      // get the same answer and still compare equal.
      known->second = ec ? parent : directory;
    }
    return (known->second / absolute.filename()).string();
  }

 private:
  std::map<std::string, fs::path> directories_;
};

// Files, by device and inode and by where their paths lead, each looked up
// once: a path compared with each of n files costs n resolutions.
class FileSet {
 public:
  // A path that stat cannot find is still entered by name, so the set covers inputs that do not
  // exist.
  FileSet(const std::vector<std::string>& paths, PathResolver& resolver) {
    for (const std::string& path : paths) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) files_.emplace(st.st_dev, st.st_ino);
      resolved_.insert(resolver.Resolved(path));
    }
  }
  // The same file as one of them, or the same name; resolved is where path leads.
  bool Holds(const std::string& path, const std::string& resolved) const {
    // stat follows links, so a hard or symbolic link to one of the files is found under another
    // name. The comparison by name covers paths where no file exists yet.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && files_.count({st.st_dev, st.st_ino}) != 0) return true;
    return resolved_.count(resolved) != 0;
  }

 private:
  std::set<std::pair<dev_t, ino_t>> files_;
  std::set<std::string> resolved_;
};

// A directory of its own for a WAV that goes to standard output.
class PrivateDirectory {
 public:
  // mkdtemp writes the final name over the X's in pattern. If it fails, path_ stays empty, and the
  // caller must test for that.
  PrivateDirectory() {
    std::string pattern = (fs::temp_directory_path() / "boomforge-render-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // The error code form of remove_all reports failure without throwing, as a destructor must not
  // throw. Whatever is in the directory has to be copied out before this runs.
  ~PrivateDirectory() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A copy would delete the directory while the other object still used it.
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool CopyToStandardOutput(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  bool ok = true;
  size_t size = 0;
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart after
  // the loop.
  while (ok && (size = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    ok = std::fwrite(buffer, 1, size, stdout) == size;
  }
  // The last bytes may still sit in the stdio buffer, so a full disk or a closed pipe can show up
  // only at the flush.
  ok = ok && !std::ferror(in) && std::fflush(stdout) == 0;
  std::fclose(in);
  return ok;
}

// Loads each file in turn over the sound before it; the renders run on the
// queue's threads, which also read the files ahead, or one at a time with
// one job. Either way the WAVs are put in place a batch at a time.
int RenderFiles(const Options& options) {
  // These live outside the loop because each file builds on what the one before it left. Moving
  // them inside would change the WAVs of every run with several files.
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  EngineState state;
  bool failed = false;
  const bool toStandardOutput = options.output == kStandardOutput;
  // Its destructor removes the temporary WAV on every way out of this function, exceptions caught
  // in main included.
  std::optional<PrivateDirectory> privateDirectory;
  if (toStandardOutput) {
    privateDirectory.emplace();
    if (privateDirectory->path().empty()) {
      std::cerr << "boomforge-render: cannot make a temporary directory for standard output\n";
      return kExitFailed;
    }
  }

  // Each input's WAV; those that would overwrite an input are refused, and not read.
  const size_t n = options.inputs.size();
  // These vectors are indexed by input, and the same index serves as the tag of the render and its
  // message. toRead is shorter when an input is refused.
  std::vector<std::string> wavs(n);
  std::vector<std::string> resolvedWavs(n);
  std::vector<bool> overwrites(n);
  std::vector<std::string> toRead;
  PathResolver resolver;
  // Each WAV is compared with all the inputs, not just its own: given "kick.bf kick.wav", the
  // first would write over the second.
  const FileSet inputFiles(options.inputs, resolver);
  for (size_t i = 0; i < n; ++i) {
    std::string& wav = wavs[i];
    wav = WavPathFor(options.inputs[i]);
    if (toStandardOutput) {
      wav = (privateDirectory->path() / "out.wav").string();
    } else if (!options.output.empty()) {
      wav = options.output;
    } else if (!options.outdir.empty()) {
      // The input's own directory is dropped, so a/kick.bf and b/kick.bf both lead to kick.wav in
      // DIR. The second is refused through wavOwners.
      wav = (fs::path(options.outdir) / fs::path(wav).filename()).string();
    }
    resolvedWavs[i] = resolver.Resolved(wav);
    overwrites[i] = inputFiles.Holds(wav, resolvedWavs[i]);
    if (!overwrites[i]) toRead.push_back(options.inputs[i]);
  }

  // What each input file has to say, printed in the order of the files,
  // whichever render ends first.
  InTagOrder<std::string> messages;
  const auto say = [&](size_t i, std::string text) {
    messages.Add(i, std::move(text), [](size_t, const std::string& said) { std::cerr << said; });
  };
  // Runs on this thread, for results taken from the queue as well as for those of the local batch,
  // so it can set failed without a lock.
  const auto report = [&](size_t i, const RenderResult& result) {
    std::string text;
    if (!result.ok) {
      failed = true;
      text = "boomforge-render: " + (toStandardOutput ? std::string("standard output") : wavs[i]) +
             ": " + FailureText(result) + "\n";
    }
    if (options.verbose && result.prepared) {
      text += WrittenLine(toStandardOutput ? "-" : wavs[i], result);
    }
    // Said even when the text is empty, so that the ordering by tag has an entry for each input.
    say(i, std::move(text));
  };
  const auto refuse = [&](size_t i, const std::string& problem) {
    failed = true;
    say(i, "boomforge-render: " + problem + "\n");
  };

  // Empty with one job. The code below tests the queue, not the job count, to choose between the
  // two ways of rendering.
  std::optional<RenderQueue> queue;
  const size_t jobs = static_cast<size_t>(options.jobs);
  // Few files read ahead: a thread reads before a render only while fewer than
  // jobs / 4 are read or being read, so the reads fall to threads with nothing
  // to render where this one limits the run, and stay here where the renders
  // do (taken from the renders, they cost 5 % at two jobs).
  if (jobs > 1) queue.emplace(options.jobs, std::move(toRead), jobs / 2);
  const auto collect = [&](RenderQueue::Wait wait) {
    for (RenderQueue::Finished& done : queue->Collect(1, std::chrono::seconds(1), wait)) {
      report(done.tag, done.result);
    }
  };
  RenderScratch scratch;  // for the renders on this thread
  BatchedRenders<size_t> here;

  // WAV names already written in this run, without regard to case, as a kit sees them.
  std::map<std::string, std::string> wavOwners;
  std::set<std::string> cleanedDirectories;
  // Counts the entries of toRead, not the inputs: if input 1 of 0, 1, 2 would overwrite a file,
  // input 2 takes read 1.
  size_t nextRead = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string& input = options.inputs[i];
    const std::string& wav = wavs[i];
    // Has to come before TakeRead, since such an input was not put in toRead.
    if (overwrites[i]) {
      refuse(i, "the output would overwrite a sound file: " + wav);
      continue;
    }
    std::optional<SoundFileData> read;
    // The read is taken even if the name check below refuses the file. Skipping it would hand this
    // file's contents to the next input.
    if (queue) read = queue->TakeRead(nextRead++);
    const fs::path resolved(resolvedWavs[i]);
    const fs::path directory = resolved.parent_path();
    // Only the file name is lowered: Kick.wav and kick.wav in one directory clash, while
    // directories that differ in case stay apart.
    const std::string key = (directory / LowerAscii(resolved.filename().string())).string();
    if (const auto owner = wavOwners.find(key); owner != wavOwners.end()) {
      refuse(i, input + ": its WAV name is taken by " + owner->second);
      continue;
    }
    const SoundFileStatus status = read ? ApplySoundFile(std::move(*read), p, envelopes)
                                        : ReadSoundFile(input, p, envelopes);
    switch (status) {
      case SoundFileStatus::Loaded:
        break;
      case SoundFileStatus::CannotRead:
        refuse(i, "cannot read " + input);
        continue;
      case SoundFileStatus::TooLarge:
        refuse(i, "too large for a sound file: " + input);
        continue;
      case SoundFileStatus::NotASoundFile:
        refuse(i, "not a Boomforge sound file: " + input);
        continue;
    }
    // Entered only after the file has loaded, so an input that cannot be read leaves its WAV name
    // free for a later one.
    wavOwners.emplace(key, input);
    // insert reports true the first time a directory turns up, so the clean-up runs once for each,
    // before its first render starts.
    if (cleanedDirectories.insert(directory.string()).second) {
      RemoveStaleTemporaryFiles(directory.string());
    }
    if (!queue) {
      here.Run(i, [&](AtomicFileBatch* batch) {
        return RenderSound(p, envelopes, state, wav, {}, scratch, batch);
      });
      // report is called for the batch's files here, not straight after each render.
      if (here.Full()) here.PutInPlace(report);
      continue;
    }
    // Preparing stays on this thread and in input order, because it uses the parameters and engine
    // state that the next file changes. This keeps the result independent of the number of jobs.
    queue->Submit(i, PrepareRender(p, envelopes, state), wav);
    // The WAVs waiting in the threads' batches do not count: with up to 16 held
    // per thread, they would fill the two, and every thread would run dry and
    // put its batch in place after every second file.
    while (queue->Unrendered() >= 2 * jobs) collect(RenderQueue::kRendered);
  }
  // Puts the last, partly filled batch in place; with a queue nothing was run here, so there is
  // nothing to put.
  here.PutInPlace(report);
  // After this the loop drains the queue. Only then is failed final and the WAV for standard
  // output in place.
  if (queue) queue->EndSubmitting();
  while (queue && queue->InFlight() > 0) collect(RenderQueue::kFinished);

  // Nothing is copied after a failure, so a reader of the pipe gets no bytes from a failed render.
  if (toStandardOutput && !failed && !CopyToStandardOutput(privateDirectory->path() / "out.wav")) {
    std::cerr << "boomforge-render: cannot write to standard output\n";
    failed = true;
  }
  return failed ? kExitFailed : kExitOk;
}

// force is a parameter of its own because --force means something else in an export: there it
// replaces OUT and must not render the kit again.
GenerationSummary GenerateKit(const Options& options, bool force) {
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  EngineState state;
  GenerationHooks hooks;
  // Quiet leaves only the progress hook unset; the hooks for problems below are set in either
  // case.
  if (!options.quiet) {
    hooks.renderStarted = [](int k, int n, const fs::path& wavFile) {
      std::cerr << "[" << k << "/" << n << "] " << wavFile.filename().string() << "\n";
    };
  }
  if (options.verbose) {
    hooks.renderEnded = [](const fs::path& wavFile, const RenderResult& result) {
      if (result.prepared) std::cerr << WrittenLine(wavFile.string(), result);
    };
  }
  hooks.refused = [](const fs::path& soundFile) {
    std::cerr << "boomforge-render: not a Boomforge sound file: " << soundFile.string() << "\n";
  };
  hooks.problem = [](const std::string& message) {
    std::cerr << "boomforge-render: " << message << "\n";
  };
  hooks.kitBusy = [&options] {
    std::cerr << "boomforge-render: waiting for another program writing " << options.kit << "\n";
    return true;
  };
  hooks.renderFailed = [](const fs::path& wavFile, const RenderResult& result) {
    std::cerr << "boomforge-render: " << wavFile.string() << ": " << FailureText(result) << "\n";
  };
  return GenerateKitWavs(options.kit, p, envelopes, state, hooks, force, options.jobs);
}

int RenderKit(const Options& options) {
  const GenerationSummary summary = GenerateKit(options, options.force);
  // With nothing rendered and nothing failed, the run would end without a word, so this tells an
  // empty kit from a finished one.
  if (!options.quiet && summary.rendered == 0 && summary.failed == 0 && !summary.kitBusy) {
    if (summary.soundEntries == 0) {
      std::cerr << "boomforge-render: no sound files in " << options.kit << "\n";
    } else {
      std::cerr << "boomforge-render: nothing to do: every sound of " << options.kit
                << " has its WAV file (--force renders them again)\n";
    }
  }
  // A kit that stayed busy counts as a failure, even with no failed sound.
  return summary.failed > 0 || summary.kitBusy ? kExitFailed : kExitOk;
}

// For problems found once the command line has been accepted: status 1 and no hint at --help.
int Failed(const std::string& problem) {
  std::cerr << "boomforge-render: " << problem << "\n";
  return kExitFailed;
}

// The kit's notes, --map applied; nothing after a message.
std::optional<KitNotes> KitNotesOf(const Options& options) {
  // Stays empty without --map, and the kit is then planned with no overrides.
  std::vector<NoteOverride> overrides;
  std::string error;
  if (!options.map.empty()) {
    std::string text;
    if (!ReadFileBytes(options.map, text)) {
      Failed("cannot read the map file " + options.map);
      return std::nullopt;
    }
    auto parsed = ParseNoteMap(text, error);
    if (!parsed) {
      Failed(options.map + ": " + error);
      return std::nullopt;
    }
    overrides = std::move(*parsed);
  }
  auto kit = PlanKitNotes(options.kit, overrides, error);
  if (!kit) Failed(error);
  return kit;
}

int ListNotes(const Options& options) {
  const auto kit = KitNotesOf(options);
  if (!kit) return kExitFailed;
  std::cout << NoteListText(*kit);
  return kExitOk;
}

int ExportKit(const Options& options, ExportFormat format) {
  std::string error;
  // Refused before anything is rendered.
  if (!KitNotesOf(options)) return kExitFailed;
  // Checked with the same force flag that WriteKitExport gets later, so an OUT that is in the way
  // stops the run before a long render.
  if (!ExportTargetFree(format, options.output, options.force, error)) return Failed(error);
  const GenerationSummary summary = GenerateKit(options, false);
  if (summary.kitBusy) return Failed(std::string(kKitBusyMessage) + ": " + options.kit);
  // One sound that fails stops the export; the sounds that did render keep their WAV files.
  if (summary.failed > 0) {
    return Failed(std::to_string(summary.failed) + " of the kit's sounds could not be rendered; " +
                  options.output + " was not written");
  }
  // Planned afresh, because the first plan was made before the missing WAVs were rendered.
  const auto kit = KitNotesOf(options);
  if (!kit) return kExitFailed;
  const ExportResult result = WriteKitExport(*kit, format, options.output, options.force);
  if (!result.ok) return Failed(result.error);
  std::cout << result.summary << "\n";
  return kExitOk;
}

}  // namespace

// Arguments are read from left to right and combinations checked afterwards. --help and --version
// act at once, so "--help --bogus" shows the help, while "--bogus --help" is a usage error.
int Run(int argc, char** argv) {
  // Ctrl-C or a kill leaves no half-written file behind.
  RemoveTemporaryFilesOnSignals();
  Options options;
  bool kitGiven = false;
  bool outputGiven = false;
  bool outdirGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-", an empty argument and everything after "--" count as sound files, so "--
    // -kick.bf" names a file that begins with a dash.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      options.inputs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return kExitOk;
    } else if (arg == "--version") {
      std::cout << "boomforge-render " << kVersion << "\n" << kCopyright;
      return kExitOk;
    } else if (arg == "-o" || arg == "--kit" || arg == "--export" || arg == "--map" ||
               arg == "--outdir" || arg == "-j" || arg == "--jobs") {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      // The next argument is taken whatever it looks like: "-o -q" sets the output to "-q".
      const std::string value = argv[++i];
      if (arg == "--export" || arg == "--map") {
        std::string& option = arg == "--export" ? options.exportFormat : options.map;
        // An empty string marks these two as not given, so an empty value has to be refused as
        // well, or a second use would go unnoticed.
        if (!option.empty()) return UsageError(arg + " given twice");
        if (value.empty()) return UsageError(arg + " needs a value");
        option = value;
      } else if (arg == "-o") {
        if (outputGiven) return UsageError("-o given twice");
        outputGiven = true;
        options.output = value;
      } else if (arg == "--kit") {
        if (kitGiven) return UsageError("--kit given twice");
        kitGiven = true;
        options.kit = value;
      } else if (arg == "--outdir") {
        if (outdirGiven) return UsageError("--outdir given twice");
        if (value.empty()) return UsageError("--outdir needs a directory name");
        outdirGiven = true;
        options.outdir = value;
      } else {
        // Unlike the options above, this one may be repeated; the last value counts.
        const std::optional<int> jobs = JobCount(value);
        if (!jobs) {
          return UsageError(arg + " needs a whole number from 1 to " + std::to_string(kMostJobs));
        }
        options.jobs = *jobs;
      }
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--list-notes") {
      options.listNotes = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
    } else {
      return UsageError("unknown option " + arg);
    }
  }

  if (options.quiet && options.verbose) return UsageError("-q and -v exclude each other");
  if (options.jobs == 0) options.jobs = std::min(DefaultJobs(), kMostJobs);
  const bool exporting = !options.exportFormat.empty();
  // Past this check, an export, a note list or a map implies a kit, and the checks below rely on
  // that.
  if ((exporting || options.listNotes || !options.map.empty()) && !kitGiven) {
    return UsageError("--export, --list-notes and --map need --kit");
  }
  if (kitGiven && !options.inputs.empty()) return UsageError("--kit takes no sound files");
  if (kitGiven && outdirGiven) return UsageError("--kit takes no --outdir");
  if (exporting) {
    const auto format = ExportFormatFromName(options.exportFormat);
    if (!format) {
      return UsageError("unknown export format " + options.exportFormat + " (sfz, sf2 or hydrogen)");
    }
    if (options.listNotes) return UsageError("--export and --list-notes go one at a time");
    if (!outputGiven || options.output.empty()) return UsageError("--export needs -o OUT");
    return ExportKit(options, *format);
  }
  // An export has returned by now, so a map without --list-notes would have no effect.
  if (!options.map.empty() && !options.listNotes) {
    return UsageError("--map needs --export or --list-notes");
  }
  if (options.listNotes) {
    if (outputGiven || options.force) return UsageError("--list-notes takes no -o and no --force");
    return ListNotes(options);
  }
  if (kitGiven) {
    if (outputGiven) return UsageError("--kit takes no -o without --export");
    return RenderKit(options);
  }
  // The kit modes have all returned; from here on only listed sound files remain.
  if (options.force) return UsageError("--force needs --kit");
  if (options.inputs.empty()) return UsageError("no sound file given");
  // RenderFiles gives every input the same WAV path when -o is set, so it depends on there being
  // just one.
  if (outputGiven && options.inputs.size() != 1) return UsageError("-o needs exactly one sound file");
  if (outputGiven && options.output.empty()) return UsageError("-o needs a file name");
  if (outputGiven && outdirGiven) return UsageError("-o and --outdir exclude each other");
  // The command line is well formed here, so the status is 1 and not 2.
  if (outdirGiven && !fs::is_directory(options.outdir)) {
    std::cerr << "boomforge-render: not a directory: " << options.outdir << "\n";
    return kExitFailed;
  }
  return RenderFiles(options);
}

int main(int argc, char** argv) {
  // Catching here turns an exception into a message and status 1, and makes sure the stack
  // unwinds, so that destructors such as PrivateDirectory's run.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "boomforge-render: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "boomforge-render: unexpected failure\n";
  }
  return kExitFailed;
}
