// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "ui/export_form.h"

class QWidget;

namespace boomforge {

// Export Kit...: asks for the format and target, renders the kit's missing
// WAVs and writes the export under genform's progress, then says what was
// written. Renders use a sound and engine of their own, so the sound that
// the window shows is left as it is.
class KitExporter : public QObject {
  Q_OBJECT
 public:
  explicit KitExporter(QWidget* window);

  // False when the export failed (and the user was told why).
  bool Run(const std::filesystem::path& kitDir, const QString& kitName);

  // Each is a dialog or message box unless replaced.
  std::function<std::optional<ExportRequest>(const QString& kitName, const QString& folder)>
      askRequest;
  std::function<bool(const QString& question)> askReplace;
  std::function<void(const QString& text, bool failed)> tell;

 private:
  QWidget* window_;
  QString folder_;  // where the last export went
};

}  // namespace boomforge
