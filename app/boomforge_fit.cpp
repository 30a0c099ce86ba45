// SPDX-License-Identifier: MIT
// boomforge-fit: finds a Boomforge sound that sounds like a recorded drum hit.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "fit/audio_input.h"
#include "fit/fit.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "platform/atomic_file.h"
#include "synth/render.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

// Searches for sound parameters that come close to a recording and saves them as a sound file. Run
// checks the whole command line before Fit starts any work. Fit loads the target and the optional
// starting sound, runs the search, saves the result and only then renders the optional WAV.
// Progress and problems go to standard error, and main turns an exception into the exit code for
// failure.
constexpr const char* kVersion = "1.2.0";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: boomforge-fit TARGET -o OUT.bf [--seconds S] [--seed N] [--jobs N]\n"
    "                     [--from START.bf] [--wav OUT.wav]\n"
    "\n"
    "Finds a sound that sounds like TARGET (WAV, FLAC, AIFF or Ogg, any rate, depth\n"
    "and channel count; at most 10 s are used) and writes it to OUT.bf.\n"
    "The result depends only on TARGET, the options and the seed.\n"
    "\n"
    "  -o OUT.bf        the sound file to write\n"
    "  --seconds S      budget: about S seconds of work on a 2-core machine (default 40)\n"
    "  --seed N         seed of the search (default 1)\n"
    "  --jobs N         threads (default: every core); does not change the result\n"
    "  --from START.bf  start the search from this sound\n"
    "  --wav OUT.wav    also render the result to OUT.wav\n"
    "  --help           show this text\n"
    "  --version        show the version\n";

struct Options {
  std::string target;
  std::string output;
  std::string from;
  std::string wav;
  FitOptions fit;
};

int UsageError(const std::string& problem) {
  std::cerr << "boomforge-fit: " << problem << "\n\n" << kUsage;
  return kExitUsage;
}

// The whole text must be a number: "40" is accepted, "40s" is not. Empty text needs its own test,
// because strtod then stops at the terminator as if it had read everything. strtod also accepts
// words such as "inf", so the range checks are left to the caller.
std::optional<double> NumberArgument(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

int Fit(Options& options) {
  const TargetAudio audio = LoadTargetAudio(options.target);
  if (!audio.ok) {
    std::cerr << "boomforge-fit: " << options.target << ": " << audio.error << "\n";
    return kExitFailed;
  }
  if (!audio.notice.empty()) std::cerr << "boomforge-fit: " << options.target << ": " << audio.notice << "\n";
  if (!options.from.empty()) {
    SoundParameters p;
    EnvelopeTable envelopes;
    // The starting sound is loaded over the start-up envelopes, so these must be set first.
    SetStartupEnvelopes(envelopes);
    std::error_code ec;
    // With an error code, a path that cannot be examined counts as no regular file instead of
    // throwing. The test comes first, so a directory or a pipe never reaches the loader.
    if (!fs::is_regular_file(options.from, ec) || !LoadSoundFile(options.from, p, envelopes)) {
      std::cerr << "boomforge-fit: not a Boomforge sound file: " << options.from << "\n";
      return kExitFailed;
    }
    options.fit.from.emplace(p, envelopes);
  }
  options.fit.progress = [](double best) { std::cerr << "best distance " << DistanceText(best) << "\n"; };

  FitResult result = FitSound(audio.samples, options.fit);
  result.p.comment = FitComment(options.target, result.distance);
  // Without a saved sound the run ends here, before any WAV is rendered.
  if (!SaveSoundFile(options.output, result.p, result.envelopes)) {
    std::cerr << "boomforge-fit: cannot write " << options.output << "\n";
    return kExitFailed;
  }
  bool failed = false;
  if (!options.wav.empty()) {
    SoundParameters p = result.p;
    EngineState state;
    const RenderResult render = RenderSound(p, result.envelopes, state, options.wav);
    if (!render.ok) {
      std::cerr << "boomforge-fit: " << options.wav << ": " << render.message
                << (render.reason.empty() ? "" : " (" + render.reason + ")") << "\n";
      // The sound file is already written, so a failed WAV only changes the exit code and the
      // distances are still reported.
      failed = true;
    }
  }
  std::cerr << "fit distance " << DistanceText(result.distance) << ", best preset distance "
            << DistanceText(result.presetDistance) << " (" << result.presetName << "), "
            << result.candidates << " candidates\n";
  return failed ? kExitFailed : kExitOk;
}

}  // namespace

int Run(int argc, char** argv) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty argument count as targets, as does everything after "--". An empty
    // one leaves the target unset and is refused after the loop.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!options.target.empty()) return UsageError("more than one target given");
      options.target = arg;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return kExitOk;
    } else if (arg == "--version") {
      std::cout << "boomforge-fit " << kVersion << "\n";
      return kExitOk;
    } else if (arg == "-o" || arg == "--seconds" || arg == "--seed" || arg == "--jobs" || arg == "--from" ||
               arg == "--wav") {
      // The next argument is taken as the value even when it begins with a dash. Of an option
      // given twice, the last value holds; only a second target is an error.
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "-o") {
        options.output = value;
      } else if (arg == "--from") {
        options.from = value;
      } else if (arg == "--wav") {
        options.wav = value;
      } else {
        const std::optional<double> number = NumberArgument(value);
        if (arg == "--seconds") {
          // Written as a negated comparison so that a NaN is refused as well. The upper limit is
          // one day.
          if (!number || !(*number > 0) || *number > 86400) return UsageError("--seconds needs a number of seconds");
          options.fit.seconds = *number;
        } else if (arg == "--seed") {
          // A fraction does not survive the round trip through an integer: 1.5 comes back as 1 and
          // is refused. The limit of 1e15 lies below 2^53, up to which a double holds every whole
          // number exactly.
          if (!number || *number < 0 || *number != static_cast<double>(static_cast<uint64_t>(*number)) ||
              *number > 1e15) {
            return UsageError("--seed needs a whole number");
          }
          options.fit.seed = static_cast<uint64_t>(*number);
        } else {
          // The limits are tested before the cast, so a number too large for an int is refused
          // before it is converted.
          if (!number || *number < 1 || *number > 1024 || *number != static_cast<double>(static_cast<int>(*number))) {
            return UsageError("--jobs needs a whole number from 1 to 1024");
          }
          options.fit.jobs = static_cast<int>(*number);
        }
      }
    } else {
      return UsageError("unknown option " + arg);
    }
  }
  // Checked after the loop, so target and options may come in any order.
  if (options.target.empty()) return UsageError("no target given");
  if (options.output.empty()) return UsageError("-o OUT.bf is needed");
  return Fit(options);
}

int main(int argc, char** argv) {
  // Set up before anything is written, so that it covers every save of the run.
  RemoveTemporaryFilesOnSignals();
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "boomforge-fit: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "boomforge-fit: unexpected failure\n";
  }
  // Reached only after an exception; otherwise the exit code of Run has been returned.
  return kExitFailed;
}
