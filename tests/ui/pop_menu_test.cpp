// SPDX-License-Identifier: MIT
#include "ui/pop_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/ui/qt_app.h"

namespace boomforge {
namespace {

// Builds a PopMenu on a plain widget and compares its main and wave menus with hand-written
// tables. Each table row pairs an action's object name with its caption, and ExpectItems walks the
// table and the menu's actions side by side, so a missing, extra or moved item fails. The enabled
// state is not part of a row and is checked separately for the wave menu.
struct Item {
  const char* name;
  const char* caption;  // "-" for a separator
};

void ExpectItems(const QMenu& menu, const std::vector<Item>& expected) {
  const QList<QAction*> actions = menu.actions();
  // The sizes must agree before the loop indexes actions by the table's length. A mismatch returns
  // from this helper only, so the calling test still runs its later checks.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const QAction* a = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(a->objectName().toStdString(), expected[i].name);
    // The std::string makes this compare characters; a bare == would compare two pointers.
    if (std::string(expected[i].caption) == "-") {
      EXPECT_TRUE(a->isSeparator()) << expected[i].name;
    } else {
      EXPECT_FALSE(a->isSeparator()) << expected[i].name;
      EXPECT_EQ(a->text().toStdString(), expected[i].caption);
    }
  }
}

TEST(PopMenu, MainMenuHoldsItsItemsInOrder) {
  QWidget owner;
  PopMenu menus(&owner);
  EXPECT_EQ(menus.mnuMain->title().toStdString(), "&Main");
  ExpectItems(*menus.mnuMain, {{"mnuDelete", "Delete File"},
                               {"mnuNewKit", "New Kit"},
                               {"mnuNul1", "-"},
                               {"mnuMakeWAVs", "Generate WAVs"},
                               {"mnuDeleteWAVs", "Delete WAVs"},
                               {"mnuNul2", "-"},
                               {"mnuExportKit", "Export Kit..."},
                               {"mnuMainCancelx", "-"},
                               {"mnuMainCancel", "Cancel"}});
}

TEST(PopMenu, WaveMenuHoldsItsItemsAndPasteUndoRedoStartGreyed) {
  QWidget owner;
  PopMenu menus(&owner);
  EXPECT_EQ(menus.mnuWave->title().toStdString(), "&Wave");
  ExpectItems(*menus.mnuWave, {{"mnuCopy", "Copy"},
                               {"mnuPaste", "Paste"},
                               {"mnuReset", "Reset"},
                               {"mnuWaveCancelx", "-"},
                               {"mnuWaveCancel", "Cancel"},
                               {"mnuUndox", "-"},
                               {"mnuUndo", "Undo"},
                               {"mnuRedo", "Redo"}});
  EXPECT_FALSE(menus.mnuPaste->isEnabled());
  EXPECT_FALSE(menus.mnuUndo->isEnabled());
  EXPECT_FALSE(menus.mnuRedo->isEnabled());
  EXPECT_TRUE(menus.mnuCopy->isEnabled());
  EXPECT_TRUE(menus.mnuReset->isEnabled());
}

}  // namespace
}  // namespace boomforge
