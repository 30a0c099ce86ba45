// Writes the program's icon as PNG files for the desktop's icon theme:
// make_icons DIR writes DIR/SIZExSIZE/apps/boomforge.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cstdio>

#include "ui/program_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons DIR\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    if (!QDir().mkpath(dir) ||
        !boomforge::ProgramIconPixmap(size).save(dir + QStringLiteral("/boomforge.png"))) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
