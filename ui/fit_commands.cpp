// SPDX-License-Identifier: MIT
#include "ui/fit_commands.h"

#include <algorithm>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "fit/audio_input.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"

namespace boomforge {
namespace {

QString BestText(double best) {
  return QStringLiteral("Best distance so far: %1").arg(QString::fromStdString(DistanceText(best)));
}

// The first local file of a drag, or "".
QString DroppedFile(const QMimeData* data) {
  // A drag can mix links and files: web addresses are skipped, and of several local files only the
  // first counts.
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace

FitForm::FitForm(QWidget* parent, std::vector<float> target, FitOptions options)
    : QDialog(parent), target_(std::move(target)), options_(std::move(options)) {
  setObjectName("fitform");
  setWindowTitle("Fit to Sample");
  setModal(true);
  label = new QLabel("Fitting...", this);
  label->setObjectName("label");
  label->setMinimumWidth(280);
  bar = new QProgressBar(this);
  bar->setObjectName("bar");
  // A thousand steps show tenths of a percent: a share of 0.2567 becomes 256, the fraction being
  // cut off.
  bar->setRange(0, 1000);
  bar->setValue(0);
  butCancel = new QPushButton("Cancel", this);
  butCancel->setObjectName("butCancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(bar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butCancel);
  layout->addLayout(buttons);
  connect(butCancel, &QPushButton::clicked, this, &FitForm::reject);
  // The signal is emitted on the fit's thread, so the connection is queued and the label changes
  // only on the dialog's own thread.
  connect(this, &FitForm::improved, this, [this](double best) { label->setText(BestText(best)); },
          Qt::QueuedConnection);
  // Reports from several threads may cross on the way; the bar only moves on.
  connect(this, &FitForm::advanced, this,
          [this](double done) { bar->setValue(std::max(bar->value(), static_cast<int>(done * 1000))); },
          Qt::QueuedConnection);
}

// Destroying a thread that is still joinable ends the program, so the search is told to stop and
// waited for. After a completed Run the thread is already joined and the check skips it.
FitForm::~FitForm() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

// Only asks the search to stop. QDialog::reject is not called, so the dialog stays open until the
// worker returns from FitSound and posts done(), and Run still has a result to hand back. cancel_
// is never cleared, so each dialog serves one fit.
void FitForm::reject() {
  cancel_ = true;
  butCancel->setEnabled(false);
  label->setText(label->text() + " (stopping)");
}

// The callbacks and the cancel pointer must be set before the thread starts, as the worker reads
// options_ at once. exec() then delivers the queued reports while the fit runs.
FitResult FitForm::Run() {
  options_.cancel = &cancel_;
  options_.progress = [this](double best) { emit improved(best); };
  options_.advance = [this](double done) { emit advanced(done); };
  worker_ = std::thread([this] {
    result_ = FitSound(target_, options_);
    // Posted after result_ is written. If the fit ends before exec() has started, the call waits
    // in the queue and closes the dialog once its loop runs.
    QMetaObject::invokeMethod(this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection);
  });
  exec();
  // The join makes the worker's write to result_ complete and visible before it is copied.
  worker_.join();
  return result_;
}

FitCommands::FitCommands(MainForm& form) : QObject(&form), form_(form) {
  setObjectName("fitCommands");
  PopMenu& menus = form.menus();
  mnuFit = new QAction("Fit to Sample...", menus.mnuMain);
  mnuFit->setObjectName("mnuFit");
  menus.mnuMain->insertAction(menus.mnuMainCancelx, mnuFit);
  askAudioFile = [this] {
    return QFileDialog::getOpenFileName(&form_, "Fit to Sample", QString(),
                                        "Audio files (*.wav *.flac *.aif *.aiff *.ogg);;All files (*)");
  };
  loadResult = LoadFitResult;
  connect(mnuFit, &QAction::triggered, this, [this] {
    const QString path = askAudioFile ? askAudioFile() : QString();
    if (!path.isEmpty()) FitToFile(path.toStdString());
  });
  form.setAcceptDrops(true);
  form.installEventFilter(this);
}

bool FitCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form_ && event->type() == QEvent::DragEnter) {
    auto* drag = static_cast<QDragEnterEvent*>(event);
    // Without acceptance no drop follows, so a drag is turned down during a fit or a render, or
    // when it carries no local file.
    if (!running_ && !form_.Rendering() && !DroppedFile(drag->mimeData()).isEmpty()) drag->acceptProposedAction();
    return true;
  }
  if (watched == &form_ && event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = DroppedFile(drop->mimeData());
    if (path.isEmpty()) return true;
    drop->acceptProposedAction();
    // After the drop has finished, so that the source's drag ends before the dialog runs.
    QMetaObject::invokeMethod(this, [this, path] { FitToFile(path.toStdString()); }, Qt::QueuedConnection);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void FitCommands::FitToFile(const std::string& path) {
  // Checked again here because the menu item does not check, and a drop arrives through the queue,
  // by which time a render may have begun.
  if (running_ || form_.Rendering()) return;
  const TargetAudio audio = LoadTargetAudio(path);
  if (!audio.ok) {
    if (form_.showMessage) form_.showMessage(QString::fromStdString(audio.error));
    return;
  }
  // A notice is only shown; the fit goes on.
  if (!audio.notice.empty() && form_.showMessage) form_.showMessage(QString::fromStdString(audio.notice));
  // The dialog's event loop still delivers events to the window, so this flag keeps a second fit
  // from starting inside the first.
  running_ = true;
  FitOptions options;
  options.seconds = seconds;
  FitResult result;
  {
    FitForm dialog(&form_, audio.samples, options);
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    dialog.setWindowTitle(QStringLiteral("Fit to Sample - %1").arg(name));
    result = dialog.Run();
  }
  running_ = false;
  // Replaces whatever comment the fit left in the sound, before the result is loaded.
  result.p.comment = FitComment(path, result.distance);
  if (loadResult) loadResult(form_, result);
}

void LoadFitResult(MainForm& form, const FitResult& result) {
  // One step that Ctrl+Z takes back; the fitted sound has no file yet, so the caption names none.
  form.ApplySoundEdit(result.p, result.envelopes, std::string(kAppTitle));
  // Comes after the edit, so that the fitted sound is the one played.
  form.butPlay->click();
}

}  // namespace boomforge
