// SPDX-License-Identifier: MIT
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

#include "platform/atomic_file.h"
#include "platform/program_dir.h"
#include "platform/temp_path.h"
#include "ui/display_texts.h"
#include "ui/mainform.h"
#include "ui/program.h"
#include "ui/waveform_window.h"

namespace {

constexpr const char* kVersion = "1.2.0";

constexpr const char* kUsage =
    "Usage: boomforge [SOUND.bf]\n"
    "\n"
    "Opens the window for designing drum sounds. A sound file named on the\n"
    "command line is loaded at start-up; a path with blanks needs no quotes.\n"
    "Kits are the folders of the program folder (or BOOMFORGE_HOME).\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "To render sound files without the window, use boomforge-render.\n";

}  // namespace

int main(int argc, char** argv) {
  // Before the window system is asked for: these work without a display.
  switch (boomforge::RequestOf({argv + (argc > 0 ? 1 : 0), argv + argc})) {
    case boomforge::CommandLineRequest::kHelp:
      std::cout << kUsage;
      return 0;
    case boomforge::CommandLineRequest::kVersion:
      std::cout << "boomforge " << kVersion << "\n"
                << "Copyright (c) 2026 The Boomforge developers\n"
                << "Released under the MIT licence.\n";
      return 0;
    case boomforge::CommandLineRequest::kWindow: break;
  }

  QApplication app(argc, argv);
  // A logout or a kill in the middle of a save leaves no half-written file behind.
  boomforge::RemoveTemporaryFilesOnSignals();
  boomforge::Program program;
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  program.programDir = boomforge::ProgramDirectory(argv0);
  program.manualPath =
      boomforge::ManualPath(program.programDir, boomforge::ExecutableDirectory(argv0));
  program.scratchDir = boomforge::ScratchDirectory(
      boomforge::CurrentProgramDirectoryInputs(argv0), program.programDir);

  // The whole command line is one path, so an unquoted path with blanks still works.
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  boomforge::MainForm mainform(program);
  boomforge::WaveformWindow waveform(&mainform);
  waveform.Attach(mainform);
  mainform.show();
  mainform.StartUp(boomforge::CommandLineText(words));
  return app.exec();
}
