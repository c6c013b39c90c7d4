#pragma once

#include <QAction>
#include <QMenu>

namespace plakor::ui {

// The "PRG" context menu both panes show; each pane enables its items.
struct PrgMenu {
  QMenu* menu = nullptr;
  QAction* load = nullptr;
  QAction* add = nullptr;
  QAction* rename = nullptr;
  QAction* remove = nullptr;  // "Delete(&D)"
};

inline PrgMenu MakePrgMenu(QWidget* parent) {
  PrgMenu prg;
  prg.menu = new QMenu(QStringLiteral("PRG"), parent);
  prg.menu->setObjectName(QStringLiteral("PRG"));
  prg.load = prg.menu->addAction(QStringLiteral("Load(&L)"));
  prg.add = prg.menu->addAction(QStringLiteral("Add(&A)"));
  prg.rename = prg.menu->addAction(QStringLiteral("Rename(&R)"));
  prg.remove = prg.menu->addAction(QStringLiteral("Delete(&D)"));
  return prg;
}

}  // namespace plakor::ui
