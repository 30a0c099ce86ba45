// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "kits/kit_export.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace boomforge {

struct ExportRequest {
  ExportFormat format = ExportFormat::Sfz;
  std::filesystem::path target;
};

// exportform: the format of a kit's export and where it goes.
class ExportForm : public QDialog {
  Q_OBJECT
 public:
  // The target starts as folder/KITNAME with the format's extension.
  ExportForm(QWidget* parent, const QString& kitName, const QString& folder);

  ExportFormat Format() const;
  QString Target() const;

  // Browse...: the standard file dialog (a folder for SFZ) unless replaced; "" for Cancel.
  std::function<QString(ExportFormat format, const QString& current)> chooseTarget;

  QComboBox* comFormat = nullptr;
  QLineEdit* txtTarget = nullptr;
  QPushButton* butBrowse = nullptr;
  QPushButton* butOK = nullptr;
  QPushButton* butCancel = nullptr;

 private:
  void FormatChosen();
  void Browse();
  void Accept();

  ExportFormat shownFormat_ = ExportFormat::Sfz;
};

// Runs exportform modally; nothing after Cancel.
std::optional<ExportRequest> RunExportForm(QWidget* parent, const QString& kitName,
                                           const QString& folder);

}  // namespace boomforge
