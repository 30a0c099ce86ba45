// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace boomforge {

// fileform: asks for a sound or kit name of at most 8 letters, digits, "_" and "-".
class FileForm : public QDialog {
  Q_OBJECT
 public:
  // Places itself relative to mainform (0.08 of its width right, 0.6 of its height down).
  explicit FileForm(QWidget* mainform);

  // "Save As..." unless the caller sets another ("New Kit"); the dialog is as wide
  // as a title bar needs to show it.
  void SetCaption(const QString& caption);
  // The suggested name, shown unfiltered and selected so that typing replaces it.
  void SetSuggestedName(const QString& name);
  // "" after Cancel or any other way of closing; else the first 8 characters of txt.
  QString SaveAsName() const { return saveAsName_; }

  QLineEdit* txt = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Accept();
  QString saveAsName_;
};

// Runs fileform modally with the given caption and suggested name; returns SaveAsName.
QString RunFileForm(QWidget* mainform, const QString& suggested,
                    const QString& caption = QStringLiteral("Save As..."));

}  // namespace boomforge
