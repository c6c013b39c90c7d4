#pragma once

// CFileView: the channel pane, the channels of config.txt an ad is shown on.

#include <QString>
#include <QWidget>
#include <string_view>

#include "plakor/config/AdConfigFile.h"
#include "plakor/ui/catalogue/PrgMenu.h"
#include "plakor/ui/editor/EntryBinding.h"

class QFileSystemWatcher;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace plakor::ui {

// The channel pane "Program List": the channels of a channel list file with
// check boxes under "Channels", ticked as the bound entry's program_no
// lists them. Ticking a channel adds its position to that list, unticking
// removes it.
class CFileView : public QWidget {
  Q_OBJECT

 public:
  // Reads config.txt of `dataFolder` at once. The boxes follow `binding`
  // and are disabled while it may not be written.
  CFileView(AdConfigFile& config, EntryBinding& binding, const QString& dataFolder, QWidget* parent = nullptr);

  // Shows the channels of the file in place of those shown, with positions
  // from 0. A file that is not a channel list (unreadable, empty, bad
  // header) leaves the channels shown. Problems are told in one message
  // box listing each with its line (in the pane's note when `quiet`).
  void LoadChannelPane(const QString& path, bool quiet = false);
  // Clears every check mark, then ticks the listed channel positions.
  void MarkEntryChannels(std::string_view programNo);
  // The Load command: asks for a channel list file.
  void Load();

  QTreeWidget* Tree() const { return tree_; }
  // "File: <path>" of the list shown.
  QString FileLine() const;
  // How many channels the bound ad can still take, or empty with none bound.
  QString RoomLine() const;
  QString Note() const;
  QTreeWidgetItem* Root() const { return root_; }
  const PrgMenu& Menu() const { return menu_; }

 private:
  void ShowMessage(const QString& text);
  void OnItemChanged(QTreeWidgetItem* item);
  void OnContextMenu(const QPoint& pos);
  void SetCheck(QTreeWidgetItem* item, bool checked);
  void UpdateState();
  void SetNote(const QString& note);
  void OnBindingChanged(EntryBinding::Change change);

  AdConfigFile& config_;
  EntryBinding& binding_;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QLabel* roomLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QString path_;
  PrgMenu menu_;
  bool marking_ = false;  // check marks set by the program, not the operator
};

}  // namespace plakor::ui
