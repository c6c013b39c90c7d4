#pragma once

#include <QString>

class QDockWidget;
class QWidget;

namespace plakor::ui {

class CClassView;
class CFileView;
class CPlakorView;

// The catalogue pane, the ad editor and the channel pane, bound to one entry.
struct CatalogueWidgets {
  CClassView* catalogue = nullptr;  // owns the ad configuration file object
  CPlakorView* editor = nullptr;    // for the frame's central area
  CFileView* channels = nullptr;
};

// Creates the three widgets on the data folder (the catalogue loads
// adv_config.ini, the channel pane reads config.txt), puts the panes into
// the two docks and returns them; the caller places the editor, e.g.
// frame.SetEditorForm(widgets.editor). The editor's parent is `editorParent`.
CatalogueWidgets InstallCatalogueWidgets(const QString& dataFolder, QDockWidget* catalogueDock,
                                         QDockWidget* channelDock, QWidget* editorParent);

}  // namespace plakor::ui
