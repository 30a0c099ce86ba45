// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace boomforge {

class ShapeWidget;

// genform: the progress of a kit's WAV generation, with Cancel noticed between sounds.
class GenForm : public QDialog {
  Q_OBJECT
 public:
  explicit GenForm(QWidget* parent = nullptr);

  // bar width = done / total of bargraph's width, never below one pixel.
  void SetProgress(int done, int total);
  void SetLabel(const QString& text);
  bool Cancelled() const { return cancelled_; }

  ShapeWidget* bar = nullptr;
  ShapeWidget* bargraph = nullptr;
  QLabel* label = nullptr;
  QPushButton* butCancel = nullptr;

 signals:
  void cancelRequested();

 public slots:
  // Esc and the close box count as Cancel; the running generation closes the dialog.
  void reject() override;

 private:
  bool cancelled_ = false;
};

}  // namespace boomforge
