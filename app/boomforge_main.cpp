#include <string>
#include <vector>

#include <QApplication>

#include "platform/atomic_file.h"
#include "platform/program_dir.h"
#include "platform/temp_path.h"
#include "ui/display_texts.h"
#include "ui/mainform.h"
#include "ui/program.h"

int main(int argc, char** argv) {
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
  mainform.show();
  mainform.StartUp(boomforge::CommandLineText(words));
  return app.exec();
}
