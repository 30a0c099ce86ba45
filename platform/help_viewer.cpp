// SPDX-License-Identifier: MIT
#include "platform/help_viewer.h"

#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace boomforge {
namespace {

// Shows the HTML manual in a dialog that is built once for an owner and then reused. ShowHelp
// looks for the dialog by object name among the owner's direct children, has MakeHelpWindow build
// it when there is none, and then loads either the manual or a short notice naming the path it
// tried. The object names are therefore part of the logic: the ones set while building must match
// the ones searched for later.
constexpr const char* kHelpWindowName = "helpWindow";
constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 560;

// The path is escaped because it lands inside HTML: a folder named "a<b" would otherwise be read
// as markup.
QString MissingManualText(const QString& path) {
  return QStringLiteral(
             "<h2>The manual is missing</h2>"
             "<p>Boomforge looks for its manual in the file</p><p><tt>%1</tt></p>"
             "<p>That file could not be read. Reinstalling Boomforge puts it back.</p>")
      .arg(path.toHtmlEscaped());
}

QDialog* MakeHelpWindow(QWidget* owner) {
  auto* window = new QDialog(owner);
  window->setObjectName(kHelpWindowName);
  window->setWindowTitle(QStringLiteral("Boomforge Help"));
  // Closing only hides the dialog, so the next ShowHelp finds it again; the owner deletes it as
  // its parent.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->resize(kHelpWidth, kHelpHeight);

  auto* browser = new QTextBrowser(window);
  browser->setObjectName(QStringLiteral("helpText"));
  browser->setReadOnly(true);
  browser->setOpenLinks(true);
  browser->setOpenExternalLinks(false);  // the manual is local; nothing goes to the network

  auto* contents = new QPushButton(QStringLiteral("&Contents"), window);
  contents->setObjectName(QStringLiteral("helpContents"));
  QObject::connect(contents, &QPushButton::clicked, browser, &QTextBrowser::home);
  auto* close = new QPushButton(QStringLiteral("Close"), window);
  QObject::connect(close, &QPushButton::clicked, window, &QDialog::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(browser);
  layout->addLayout(buttons);
  return window;
}

}  // namespace

void ShowHelp(QWidget* owner, const std::filesystem::path& manual) {
  auto* window = owner ? owner->findChild<QDialog*>(kHelpWindowName, Qt::FindDirectChildrenOnly)
                       : nullptr;
  if (window == nullptr) window = MakeHelpWindow(owner);
  auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("helpText"));

  const QString path = QString::fromStdString(manual.string());
  // Tested on each call, so a manual that appears or vanishes while the program runs is noticed at
  // the next opening.
  if (QFileInfo(path).isReadable()) {
    browser->setSource(QUrl::fromLocalFile(path));
    browser->home();
  } else {
    browser->setHtml(MissingManualText(path));
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace boomforge
