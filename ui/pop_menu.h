// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;
class QWidget;

namespace boomforge {

// The two pop-up menus of the program: mnuMain (the sound list's menu) and
// mnuWave (the envelope view's menu). Item captions and order are fixed here;
// the windows that use them connect the actions.
class PopMenu : public QObject {
  Q_OBJECT
 public:
  explicit PopMenu(QWidget* owner);
  ~PopMenu() override;

  enum Position { kMain = 0, kWave = 1 };
  // Opens the menu at position with its top-left corner at screenPixels; returns
  // when the menu has closed (the chosen action has then been triggered).
  void Track(Position position, QPoint screenPixels);

  QMenu* mnuMain = nullptr;
  QMenu* mnuWave = nullptr;
  QAction* mnuDelete = nullptr;
  QAction* mnuNewKit = nullptr;
  QAction* mnuNul1 = nullptr;
  QAction* mnuMakeWAVs = nullptr;
  QAction* mnuDeleteWAVs = nullptr;
  QAction* mnuNul2 = nullptr;
  QAction* mnuExportKit = nullptr;
  QAction* mnuMainCancelx = nullptr;
  QAction* mnuMainCancel = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;  // disabled until the first Copy
  QAction* mnuReset = nullptr;
  QAction* mnuWaveCancelx = nullptr;
  QAction* mnuWaveCancel = nullptr;
  QAction* mnuUndox = nullptr;
  QAction* mnuUndo = nullptr;  // greyed while there is nothing to undo
  QAction* mnuRedo = nullptr;  // greyed while there is nothing to redo
};

}  // namespace boomforge
