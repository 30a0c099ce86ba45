// SPDX-License-Identifier: MIT
#include "ui/export_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/layout_table.h"
#include "ui/widget_factory.h"

namespace boomforge {

namespace {

struct FormatChoice {
  ExportFormat format;
  const char* caption;
  const char* filter;  // for the file dialog
};

// The combo box is filled in this order and Format() finds its row by index. The first row must
// stay the format that shownFormat_ starts with, or the first change would look for the wrong
// extension.
constexpr FormatChoice kFormats[] = {
    {ExportFormat::Sfz, "SFZ (a folder)", ""},
    {ExportFormat::Sf2, "SoundFont 2 (.sf2)", "SoundFont 2 (*.sf2)"},
    {ExportFormat::Hydrogen, "Hydrogen drum kit (.h2drumkit)", "Hydrogen drum kit (*.h2drumkit)"},
};

// The length is passed along because a string_view need not end in a null character.
QString Extension(ExportFormat format) {
  const std::string_view e = ExportExtension(format);
  return QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size()));
}

// The target with the old format's extension changed for the new one's.
QString WithExtension(QString target, ExportFormat from, ExportFormat to) {
  const QString old = Extension(from);
  // Only the old format's own ending is cut, in upper or lower case. Going from .sf2 to
  // .h2drumkit, "Kit.SF2" becomes "Kit.h2drumkit", while "Kit.v2" keeps its ending and gets the
  // new one added.
  if (!old.isEmpty() && target.endsWith(old, Qt::CaseInsensitive)) target.chop(old.size());
  return target + Extension(to);
}

// Cancel gives an empty string from either dialog, which Browse() takes as no change.
QString DefaultChooser(QWidget* parent, ExportFormat format, const QString& current) {
  if (format == ExportFormat::Sfz) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Folder for the SFZ kit"),
                                             current);
  }
  for (const FormatChoice& c : kFormats) {
    if (c.format == format) {
      // With DontConfirmOverwrite the dialog accepts the name of an existing file without asking
      // about it.
      return QFileDialog::getSaveFileName(parent, QStringLiteral("Export Kit"), current,
                                          QString::fromLatin1(c.filter), nullptr,
                                          QFileDialog::DontConfirmOverwrite);
    }
  }
  // Reached only by a format that has no row in kFormats, and then read as Cancel.
  return {};
}

}  // namespace

ExportForm::ExportForm(QWidget* parent, const QString& kitName, const QString& folder)
    : QDialog(parent) {
  setObjectName("exportform");
  setWindowTitle(QStringLiteral("Export Kit"));
  // CustomizeWindowHint drops the default title bar items, so the ones wanted are listed one by
  // one.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  SetBackground(this, layout::kLightGrey);
  setFont(LayoutFont(layout::FontStyle::Bold));

  // The controls are children of the dialog, which deletes them. The public pointers are valid
  // only as long as it lives.
  comFormat = new QComboBox(this);
  comFormat->setObjectName("comFormat");
  for (const FormatChoice& c : kFormats) comFormat->addItem(QString::fromLatin1(c.caption));
  txtTarget = new QLineEdit(QDir(folder).filePath(kitName), this);
  txtTarget->setObjectName("txtTarget");
  txtTarget->setMinimumWidth(320);
  butBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
  butBrowse->setObjectName("butBrowse");
  butOK = new QPushButton(QStringLiteral("OK"), this);
  butOK->setObjectName("butOK");
  // Enter in the target box presses OK.
  butOK->setDefault(true);
  butCancel = new QPushButton(QStringLiteral("Cancel"), this);
  butCancel->setObjectName("butCancel");

  auto* grid = new QGridLayout(this);
  auto* formatLabel = new QLabel(QStringLiteral("&Format:"), this);
  // The buddy makes the label's Alt+F shortcut move the focus to the combo box.
  formatLabel->setBuddy(comFormat);
  auto* targetLabel = new QLabel(QStringLiteral("&Target:"), this);
  targetLabel->setBuddy(txtTarget);
  grid->addWidget(formatLabel, 0, 0);
  grid->addWidget(comFormat, 0, 1, 1, 2);
  grid->addWidget(targetLabel, 1, 0);
  grid->addWidget(txtTarget, 1, 1);
  grid->addWidget(butBrowse, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOK);
  buttons->addWidget(butCancel);
  grid->addLayout(buttons, 2, 0, 1, 3);
  setTabOrder(comFormat, txtTarget);
  setTabOrder(txtTarget, butBrowse);
  setTabOrder(butBrowse, butOK);
  setTabOrder(butOK, butCancel);

  // This is only the starting value. A caller can replace it after construction to supply a target
  // without a dialog.
  chooseTarget = [this](ExportFormat format, const QString& current) {
    return DefaultChooser(this, format, current);
  };
  // Connected after the combo box is filled, because adding the first item moves the index from -1
  // to 0 and would already run FormatChosen.
  connect(comFormat, &QComboBox::currentIndexChanged, this, &ExportForm::FormatChosen);
  connect(butBrowse, &QPushButton::clicked, this, &ExportForm::Browse);
  connect(butOK, &QPushButton::clicked, this, &ExportForm::Accept);
  connect(butCancel, &QPushButton::clicked, this, &ExportForm::reject);
  comFormat->setFocus();
}

// The index is -1 when nothing is selected, and SFZ then stands in.
ExportFormat ExportForm::Format() const {
  const int index = comFormat->currentIndex();
  return index >= 0 && index < static_cast<int>(std::size(kFormats)) ? kFormats[index].format
                                                                     : ExportFormat::Sfz;
}

// Trimming makes a target of blanks count as empty in Accept().
QString ExportForm::Target() const { return txtTarget->text().trimmed(); }

void ExportForm::FormatChosen() {
  // The combo box already holds the new format when this runs, so shownFormat_ is what still tells
  // which extension the text carries. It is updated only after the text has been changed.
  txtTarget->setText(WithExtension(txtTarget->text(), shownFormat_, Format()));
  shownFormat_ = Format();
}

void ExportForm::Browse() {
  if (!chooseTarget) return;
  const QString chosen = chooseTarget(Format(), Target());
  // An empty answer leaves the typed target alone. On Windows the chosen path is shown with
  // backslashes.
  if (!chosen.isEmpty()) txtTarget->setText(QDir::toNativeSeparators(chosen));
}

// Takes the place of a direct connection to accept(), so that an empty target keeps the dialog
// open with the focus on the box to fill.
void ExportForm::Accept() {
  if (Target().isEmpty()) {
    QApplication::beep();
    txtTarget->setFocus();
    return;
  }
  accept();
}

std::optional<ExportRequest> RunExportForm(QWidget* parent, const QString& kitName,
                                           const QString& folder) {
  ExportForm form(parent, kitName, folder);
  // Escape and the window's close button end here too, since both reject the dialog.
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  // The controls can still be read after exec() returns, because closing only hides the form and
  // it lives until the end of this function.
  return ExportRequest{form.Format(), std::filesystem::path(form.Target().toStdString())};
}

}  // namespace boomforge
