#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plakor/config/AdConfigFile.h"
#include "plakor/ui/catalogue/CatalogueWidgets.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

class QMainWindow;
class QMenu;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace plakor::ui::test {

// Lines joined with CR LF, as the catalogue writes adv_config.ini.
std::string IniText(const std::vector<std::string>& lines);
using testsupport::ReadFile;
using testsupport::WriteFile;
// A small picture file of the format its name's extension gives.
void WritePicture(const std::string& path);

// The header line and the given records, CR LF ended, as Tidewell writes.
std::string ChannelList(const std::vector<std::string>& records);

// A main window with the catalogue left, the channels right and the editor
// in the middle, on a data folder, as the frame holds them.
class Window {
 public:
  explicit Window(const testsupport::TempDir& dir);
  ~Window();
  CClassView& Catalogue() const { return *widgets_.catalogue; }
  CPlakorView& Editor() const { return *widgets_.editor; }
  CFileView& Channels() const { return *widgets_.channels; }
  QMainWindow& Main() const { return *main_; }

 private:
  std::unique_ptr<QMainWindow> main_;
  CatalogueWidgets widgets_;
};

// A fresh reader of the data folder's adv_config.ini.
AdConfigFile ConfigIn(const testsupport::TempDir& dir);

// Mouse actions on tree items, as an operator does them.
void LeftClick(QTreeWidget* tree, QTreeWidgetItem* item);
// Sends the context-menu request a right-click makes (or one from the keyboard).
void RightClick(QTreeWidget* tree, QTreeWidgetItem* item, bool fromKeyboard = false);
// Clicks a menu item of a shown popup menu.
void ClickMenuItem(QMenu* menu, QAction* action);
// Clicks an item's check box.
void ClickCheckBox(QTreeWidget* tree, QTreeWidgetItem* item);

// Types `text` into the widget one character at a time, as keystrokes that
// carry their text (QTest's key clicks know ASCII only).
void TypeText(QWidget* widget, const QString& text);

// Children of a tree item: (label, value) pairs.
using Children = std::vector<std::pair<std::string, int>>;
Children ChildrenOf(const QTreeWidgetItem* item);

// Answers the next modal dialog when it shows up (polling, bounded): runs
// `answer` on it. The answering stops at the first modal or at the bound.
void AnswerNextModal(std::function<void(QWidget*)> answer);
// Picks `path` in the next file dialog (or cancels it when path is empty).
void PickFileInNextDialog(const QString& path);
// Clicks OK on every message box shown while `action` runs and returns their texts.
std::vector<QString> MessagesDuring(const std::function<void()>& action);

}  // namespace plakor::ui::test
