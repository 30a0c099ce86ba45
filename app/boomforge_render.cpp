// boomforge-render: renders sound files to WAV files without the window.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "kits/generation.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "model/sound_parameters.h"
#include "synth/render.h"

namespace {

namespace fs = std::filesystem;
using namespace boomforge;

constexpr const char* kVersion = "1.2.0";
constexpr const char* kCopyright =
    "Copyright (c) 2026 The Boomforge developers\n"
    "Released under the MIT licence: you may use, change and share it freely;\n"
    "it comes without any warranty.\n";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: boomforge-render FILE.bf [FILE.bf ...]\n"
    "       boomforge-render -o OUT.wav FILE.bf\n"
    "       boomforge-render --kit DIR [--force]\n"
    "\n"
    "Renders each sound file to the WAV file of the same name beside it\n"
    "(kick1.bf gives kick1.wav). Each file is loaded over the one before,\n"
    "as the window loads them.\n"
    "\n"
    "  -o OUT.wav  render the one sound file to OUT.wav\n"
    "  --kit DIR   render every sound of the kit DIR that has no WAV file yet\n"
    "  --force     with --kit: render every sound again\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

struct Options {
  std::vector<std::string> inputs;
  std::string output;
  std::string kit;
  bool force = false;
};

int UsageError(const std::string& problem) {
  std::cerr << "boomforge-render: " << problem << "\n\n" << kUsage;
  return kExitUsage;
}

std::string FailureText(const RenderResult& result) {
  std::string text = result.message.empty() ? "render failed" : result.message;
  if (!result.reason.empty()) text += " (" + result.reason + ")";
  return text;
}

std::string WavPathFor(const std::string& soundFile) {
  fs::path path(soundFile);
  path.replace_extension(".wav");
  return path.string();
}

// Loads and renders each file in turn over the sound before it.
int RenderFiles(const Options& options) {
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  EngineState state;
  bool failed = false;
  for (const std::string& input : options.inputs) {
    std::error_code ec;
    if (!fs::is_regular_file(input, ec)) {
      std::cerr << "boomforge-render: cannot read " << input << "\n";
      failed = true;
      continue;
    }
    if (!LoadSoundFile(input, p, envelopes)) {
      std::cerr << "boomforge-render: not a Boomforge sound file: " << input << "\n";
      failed = true;
      continue;
    }
    const std::string wav = options.output.empty() ? WavPathFor(input) : options.output;
    const RenderResult result = RenderSound(p, envelopes, state, wav);
    if (!result.ok) {
      std::cerr << "boomforge-render: " << wav << ": " << FailureText(result) << "\n";
      failed = true;
    }
  }
  return failed ? kExitFailed : kExitOk;
}

int RenderKit(const Options& options) {
  std::error_code ec;
  if (!fs::is_directory(options.kit, ec)) {
    std::cerr << "boomforge-render: not a directory: " << options.kit << "\n";
    return kExitFailed;
  }
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  EngineState state;
  GenerationHooks hooks;
  hooks.entryStarted = [](int k, int n, const std::string& wavName) {
    std::cerr << "[" << k << "/" << n << "] " << wavName << "\n";
  };
  hooks.refused = [](const fs::path& soundFile) {
    std::cerr << "boomforge-render: not a Boomforge sound file: " << soundFile.string() << "\n";
  };
  hooks.renderFailed = [](const fs::path& wavFile, const RenderResult& result) {
    std::cerr << "boomforge-render: " << wavFile.string() << ": " << FailureText(result) << "\n";
  };
  const GenerationSummary summary = GenerateKitWavs(options.kit, p, envelopes, state, hooks, options.force);
  return summary.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace

int Run(int argc, char** argv) {
  Options options;
  bool kitGiven = false;
  bool outputGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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
    } else if (arg == "-o" || arg == "--kit") {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "-o") {
        if (outputGiven) return UsageError("-o given twice");
        outputGiven = true;
        options.output = value;
      } else {
        if (kitGiven) return UsageError("--kit given twice");
        kitGiven = true;
        options.kit = value;
      }
    } else if (arg == "--force") {
      options.force = true;
    } else {
      return UsageError("unknown option " + arg);
    }
  }

  if (kitGiven) {
    if (!options.inputs.empty() || outputGiven) return UsageError("--kit takes no sound files and no -o");
    return RenderKit(options);
  }
  if (options.force) return UsageError("--force needs --kit");
  if (options.inputs.empty()) return UsageError("no sound file given");
  if (outputGiven && options.inputs.size() != 1) return UsageError("-o needs exactly one sound file");
  if (outputGiven && options.output.empty()) return UsageError("-o needs a file name");
  return RenderFiles(options);
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "boomforge-render: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "boomforge-render: unexpected failure\n";
  }
  return kExitFailed;
}
