// SPDX-License-Identifier: MIT
#include "ui/pop_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/popup_menu.h"

namespace boomforge {

namespace {

// Builds the two pop-up menus once, in the constructor, and opens one of them on request. Each
// entry goes through AddItem, which gives its action an object name, and the pointers stay in
// public members so that other code can connect or enable the actions. Track picks the menu and
// hands it to TrackPopupMenu.
QAction* AddItem(QMenu& menu, const char* objectName, const QString& caption) {
  // A caption of exactly "-" makes a separator, which is a QAction too and so takes a name like
  // the rest.
  QAction* action = caption == "-" ? menu.addSeparator() : menu.addAction(caption);
  action->setObjectName(QString::fromLatin1(objectName));
  return action;
}

}  // namespace

PopMenu::PopMenu(QWidget* owner) : QObject(owner) {
  setObjectName("popMenu");
  mnuMain = new QMenu(QStringLiteral("&Main"), owner);
  mnuMain->setObjectName("mnuMain");
  mnuDelete = AddItem(*mnuMain, "mnuDelete", "Delete File");
  mnuNewKit = AddItem(*mnuMain, "mnuNewKit", "New Kit");
  mnuNul1 = AddItem(*mnuMain, "mnuNul1", "-");
  mnuMakeWAVs = AddItem(*mnuMain, "mnuMakeWAVs", "Generate WAVs");
  mnuDeleteWAVs = AddItem(*mnuMain, "mnuDeleteWAVs", "Delete WAVs");
  mnuNul2 = AddItem(*mnuMain, "mnuNul2", "-");
  mnuExportKit = AddItem(*mnuMain, "mnuExportKit", "Export Kit...");
  mnuMainCancelx = AddItem(*mnuMain, "mnuMainCancelx", "-");
  mnuMainCancel = AddItem(*mnuMain, "mnuMainCancel", "Cancel");

  mnuWave = new QMenu(QStringLiteral("&Wave"), owner);
  mnuWave->setObjectName("mnuWave");
  mnuCopy = AddItem(*mnuWave, "mnuCopy", "Copy");
  mnuPaste = AddItem(*mnuWave, "mnuPaste", "Paste");
  mnuPaste->setEnabled(false);
  mnuReset = AddItem(*mnuWave, "mnuReset", "Reset");
  mnuWaveCancelx = AddItem(*mnuWave, "mnuWaveCancelx", "-");
  mnuWaveCancel = AddItem(*mnuWave, "mnuWaveCancel", "Cancel");
  mnuUndox = AddItem(*mnuWave, "mnuUndox", "-");
  mnuUndo = AddItem(*mnuWave, "mnuUndo", "Undo");
  mnuUndo->setEnabled(false);
  mnuRedo = AddItem(*mnuWave, "mnuRedo", "Redo");
  mnuRedo->setEnabled(false);
}

PopMenu::~PopMenu() = default;

// Any position other than kMain opens mnuWave, so a third menu would need its own case here.
void PopMenu::Track(Position position, QPoint screenPixels) {
  QMenu* menu = position == kMain ? mnuMain : mnuWave;
  TrackPopupMenu(*menu, screenPixels);
}

}  // namespace boomforge
