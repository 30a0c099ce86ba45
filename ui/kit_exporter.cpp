// SPDX-License-Identifier: MIT
#include "ui/kit_exporter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "kits/generation.h"
#include "model/envelope.h"
#include "model/sound_parameters.h"
#include "synth/render.h"
#include "ui/gen_form.h"

namespace boomforge {
namespace fs = std::filesystem;

namespace {

// Exports a kit in two stages. Run asks for the request and checks notes and target while nothing
// has been rendered yet, then opens the progress dialog, whose event loop starts
// ExportUnderProgress. That function renders, plans the notes again and writes, reporting back
// through its result and the cancelled flag, which Run reads once the dialog has closed.
const QString kTitle = QStringLiteral("Export Kit");

QString Text(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Renders the sounds that have no WAV yet, then writes the export; the bar
// runs over both halves.
ExportResult ExportUnderProgress(GenForm& form, const fs::path& kitDir,
                                 const ExportRequest& request, bool replace, bool& cancelled) {
  SoundParameters p;
  EnvelopeTable envelopes;
  SetStartupEnvelopes(envelopes);
  EngineState state;
  GenerationHooks hooks;
  hooks.cancelRequested = [&form] { return form.Cancelled(); };
  hooks.entryStarted = [&form](int, int, const std::string& wavName) {
    form.SetLabel(Text(wavName));
  };
  // Rendering fills the first half of the bar and writing the second. With n = 10, the last render
  // shows 10 of 20, and the writing stage then goes from 10 to 19 of 20.
  hooks.entryDone = [&form](int k, int n) { form.SetProgress(k, 2 * n); };
  // This work occupies the window's thread, so without pumping events a click on Cancel would not
  // arrive and the bar would not repaint.
  hooks.pumpEvents = [] { QApplication::processEvents(); };
  hooks.render.pumpEvents = [] { QApplication::processEvents(); };
  const GenerationSummary summary = GenerateKitWavs(kitDir, p, envelopes, state, hooks);

  ExportResult result;
  cancelled = summary.cancelled;
  // Tested before the other outcomes; the result stays empty and Run looks at cancelled before
  // result.ok.
  if (cancelled) return result;
  if (summary.kitBusy) {
    result.error = kKitBusyMessage;
    return result;
  }
  // One failed render is enough to stop the export before the target is touched.
  if (summary.failed > 0) {
    result.error = std::to_string(summary.failed) + " of the kit's sounds could not be rendered; " +
                   request.target.string() + " was not written";
    return result;
  }
  std::string error;
  const std::optional<KitNotes> kit = PlanKitNotes(kitDir, {}, error);
  if (!kit) {
    result.error = error;
    return result;
  }
  const auto progress = [&form](int k, int n, const std::string& name) {
    form.SetLabel(Text(name));
    form.SetProgress(n + k - 1, 2 * n);
    QApplication::processEvents();
  };
  return WriteKitExport(*kit, request.format, request.target, replace, progress);
}

}  // namespace

KitExporter::KitExporter(QWidget* window)
    : QObject(window), window_(window), folder_(QDir::homePath()) {
  askRequest = [this](const QString& kitName, const QString& folder) {
    return RunExportForm(window_, kitName, folder);
  };
  askReplace = [this](const QString& question) {
    QMessageBox box(QMessageBox::Question, kTitle, question, QMessageBox::Ok | QMessageBox::Cancel,
                    window_);
    return box.exec() == QMessageBox::Ok;
  };
  tell = [this](const QString& text, bool failed) {
    QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, kTitle, text,
                    QMessageBox::Ok, window_);
    box.exec();
  };
}

// A dismissed request, a declined replacement and a cancelled render all return true without a
// message, since none of them is a failure.
bool KitExporter::Run(const fs::path& kitDir, const QString& kitName) {
  const std::optional<ExportRequest> request = askRequest(kitName, folder_);
  if (!request) return true;
  const QString target = Text(request->target.string());
  // Remembered at once, so the next request starts in this folder even if this export fails or is
  // cancelled.
  folder_ = QFileInfo(target).absolutePath();

  const auto fail = [this](const std::string& error) {
    tell(Text(error), true);
    return false;
  };
  std::string error;
  // Notes and target are checked before anything is rendered.
  if (!PlanKitNotes(kitDir, {}, error)) return fail(error);
  bool replace = false;
  // A target refused without replacement but accepted with it needs only the user's consent. One
  // refused both times is an error, reported with the second reason.
  if (!ExportTargetFree(request->format, request->target, false, error)) {
    std::string whyNot;
    if (!ExportTargetFree(request->format, request->target, true, whyNot)) return fail(whyNot);
    if (!askReplace(QStringLiteral("Replace %1?").arg(target))) return true;
    replace = true;
  }

  GenForm form(window_);
  form.setWindowTitle(QStringLiteral("Exporting Kit..."));
  ExportResult result;
  bool cancelled = false;
  // The run starts once the dialog is on screen and closes it at the end.
  QTimer::singleShot(0, &form, [&] {
    result = ExportUnderProgress(form, kitDir, *request, replace, cancelled);
    form.hide();
    QApplication::processEvents();
    form.accept();
  });
  form.exec();
  if (cancelled) return true;
  if (!result.ok) return fail(result.error);
  tell(Text(result.summary), false);
  return true;
}

}  // namespace boomforge
