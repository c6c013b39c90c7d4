// Renders the catalogue pane, the ad editor and the channel pane docked as
// the main frame holds them, on the sample data, into PNG files of the
// folder given as the only argument.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files/ChannelListName.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/catalogue/CatalogueWidgets.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "common/ui/uikit/Screenshots.h"

namespace {

using plakor::AdType;
using plakor::ui::CClassView;

constexpr QSize kWindowSize(1100, 680);

bool CopySample(const QString& dataFolder) {
  const QDir plakor(QStringLiteral(HEADEND_SAMPLE_DIR "/plakor"));
  for (const QString& name : plakor.entryList(QDir::Files)) {
    if (!QFile::copy(plakor.filePath(name), dataFolder + QLatin1Char('/') + name)) return false;
  }
  const QString channelList = QString::fromLatin1(files::kChannelListFileName);
  return QFile::copy(QStringLiteral(HEADEND_SAMPLE_DIR "/tidewell/") + channelList,
                     dataFolder + QLatin1Char('/') + channelList);
}

// The catalogue pane, the ad editor and the channel pane on `dataFolder`,
// docked as the main frame holds them, shown.
struct DockedPanes {
  explicit DockedPanes(const QString& dataFolder) {
    frame.setWindowTitle(QStringLiteral("Ravendel_ADV V1.07"));
    auto* catalogueDock = new QDockWidget(QStringLiteral("Advertise Type"), &frame);
    auto* channelDock = new QDockWidget(QStringLiteral("Program List"), &frame);
    for (QDockWidget* dock : {catalogueDock, channelDock}) dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    frame.addDockWidget(Qt::LeftDockWidgetArea, catalogueDock);
    frame.addDockWidget(Qt::RightDockWidgetArea, channelDock);
    ui = plakor::ui::InstallCatalogueWidgets(dataFolder, catalogueDock, channelDock, &frame);
    frame.setCentralWidget(ui.editor);
    frame.resizeDocks({catalogueDock, channelDock}, {230, 210}, Qt::Horizontal);
    frame.resize(kWindowSize);
    frame.show();
    QApplication::processEvents();
  }

  QMainWindow frame;
  plakor::ui::CatalogueWidgets ui;
};

// The sample catalogue owned by root with mode 0600, read by an ordinary
// user (as root the picture is taken as "nobody"; otherwise the file is
// made unreadable to its owner).
bool RenderUnreadable(const QDir& out) {
  constexpr uid_t kNobody = 65534;
  QTemporaryDir data;
  if (!data.isValid() || !CopySample(data.path())) return false;
  const QByteArray folder = QFile::encodeName(data.path());
  const QByteArray file = QFile::encodeName(data.path() + QLatin1Char('/') +
                                             QString::fromStdString(std::string(plakor::kConfigFileName)));
  ::chmod(folder.constData(), 0777);
  const bool asRoot = ::geteuid() == 0;
  ::chmod(file.constData(), asRoot ? 0600 : 0000);
  if (asRoot && ::seteuid(kNobody) != 0) return false;
  QImage picture;
  {
    DockedPanes docked(data.path());
    picture = docked.frame.grab().toImage();
  }
  if (asRoot && ::seteuid(0) != 0) return false;
  ::chmod(file.constData(), 0644);
  return uikit::SaveScreenshot(picture, out, "plakor-catalogue-unreadable.png");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDir out;
  if (const int failed = uikit::PrepareScreenshotFolder(argc, argv, out)) return failed;
  QTemporaryDir data;
  if (!data.isValid() || !CopySample(data.path())) {
    std::fprintf(stderr, "cannot copy the sample data\n");
    return 1;
  }

  DockedPanes docked(data.path());
  QMainWindow& frame = docked.frame;
  const plakor::ui::CatalogueWidgets& ui = docked.ui;

  // The Channel Adv entry of the sample: its picture shown, its channels ticked.
  CClassView& catalogue = *ui.catalogue;
  QTreeWidgetItem* entry = catalogue.TypeNode(AdType::kChannel)->child(0);
  catalogue.Tree()->setCurrentItem(entry);
  catalogue.ShowEntryInEditor(CClassView::EntryNumberOf(entry));
  QApplication::processEvents();
  bool ok = uikit::SaveScreenshot(frame.grab().toImage(), out, "plakor-catalogue.png");

  // The same with the context menu open on the entry.
  const QRect itemRect = catalogue.Tree()->visualItemRect(entry);
  QContextMenuEvent request(QContextMenuEvent::Mouse, itemRect.center(),
                            catalogue.Tree()->viewport()->mapToGlobal(itemRect.center()));
  QApplication::sendEvent(catalogue.Tree()->viewport(), &request);
  QApplication::processEvents();
  QImage withMenu = frame.grab().toImage();
  QMenu* menu = catalogue.Menu().menu;
  if (menu->isVisible()) {
    QPainter painter(&withMenu);
    painter.drawPixmap(frame.mapFromGlobal(menu->pos()), menu->grab());
  }
  ok = uikit::SaveScreenshot(withMenu, out, "plakor-catalogue-menu.png") && ok;
  menu->hide();

  // The editor alone: the picture's size in bytes, pixels and sections.
  ok = uikit::SaveScreenshot(ui.editor->grab().toImage(), out, "plakor-editor-picture.png") && ok;

  // A catalogue the operator may not read: the reason in place of the tree.
  ok = RenderUnreadable(out) && ok;
  return ok ? 0 : 1;
}
