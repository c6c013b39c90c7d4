#include "plakor/ui/catalogue/CatalogueWidgets.h"

#include <QDockWidget>

#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"

namespace plakor::ui {

CatalogueWidgets InstallCatalogueWidgets(const QString& dataFolder, QDockWidget* catalogueDock,
                                         QDockWidget* channelDock, QWidget* editorParent) {
  CatalogueWidgets widgets;
  widgets.catalogue = new CClassView(dataFolder, catalogueDock);
  catalogueDock->setWidget(widgets.catalogue);
  widgets.channels = new CFileView(widgets.catalogue->Config(), dataFolder, channelDock);
  channelDock->setWidget(widgets.channels);
  widgets.editor = new CPlakorView(widgets.catalogue->Config(), dataFolder, editorParent);
  widgets.editor->SetCatalogue(widgets.catalogue);
  widgets.catalogue->SetEditor(widgets.editor);
  widgets.catalogue->SetChannelPane(widgets.channels);
  widgets.channels->SetEditor(widgets.editor);
  QObject::connect(widgets.channels, &CFileView::entryChangedElsewhere, widgets.catalogue,
                   [catalogue = widgets.catalogue] { catalogue->Reload(); });
  return widgets;
}

}  // namespace plakor::ui
