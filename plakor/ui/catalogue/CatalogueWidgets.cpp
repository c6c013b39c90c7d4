/*
 * Creates the catalogue pane first, because it owns the configuration file object and the entry
 * binding. It then hands references to both to the channel pane and the editor, so all three panes
 * work on one file object and one bound entry.
 */
#include "plakor/ui/catalogue/CatalogueWidgets.h"

#include <QDockWidget>

#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"

namespace plakor::ui {

CatalogueWidgets InstallCatalogueWidgets(const QString& dataFolder, QDockWidget* catalogueDock,
                                         QDockWidget* channelDock, QWidget* editorParent) {
  CatalogueWidgets widgets;
  // Created first: its constructor loads adv_config.ini, so the file object and binding already
  // hold the catalogue when the other panes take them.
  widgets.catalogue = new CClassView(dataFolder, catalogueDock);
  catalogueDock->setWidget(widgets.catalogue);
  // The panes meet only in the catalogue's file object and binding.
  AdConfigFile& config = widgets.catalogue->Config();
  EntryBinding& binding = widgets.catalogue->Binding();
  widgets.channels = new CFileView(config, binding, dataFolder, channelDock);
  channelDock->setWidget(widgets.channels);
  widgets.editor = new CPlakorView(config, binding, dataFolder, editorParent);
  return widgets;
}

}  // namespace plakor::ui
