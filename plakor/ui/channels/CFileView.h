#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

#include "plakor/config/AdConfigFile.h"
#include "plakor/ui/catalogue/PrgMenu.h"

class QFileSystemWatcher;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace plakor::ui {

class CPlakorView;

// The channel pane "Program List": the channels of a channel list file with
// check boxes under "Channels". Ticking a channel adds its position to the
// bound entry's program_no, unticking removes it.
class CFileView : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kChannelListName = "config.txt";

  // Reads config.txt of `dataFolder` at once.
  CFileView(AdConfigFile& config, const QString& dataFolder, QWidget* parent = nullptr);

  // The editor whose bound entry the check boxes change; with none bound the
  // boxes are disabled.
  void SetEditor(CPlakorView* editor);
  // False while the catalogue could not be read: the boxes stay disabled.
  void SetWritable(bool writable);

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

 Q_SIGNALS:
  // A tick found [pic-N] holding another entry: the catalogue reloads.
  void entryChangedElsewhere();

 private:
  void ShowMessage(const QString& text);
  void OnItemChanged(QTreeWidgetItem* item);
  void OnContextMenu(const QPoint& pos);
  void SetCheck(QTreeWidgetItem* item, bool checked);
  void UpdateState();
  void SetNote(const QString& note);

  AdConfigFile& config_;
  CPlakorView* editor_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QLabel* roomLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QString path_;
  bool writable_ = true;
  PrgMenu menu_;
  bool marking_ = false;  // check marks set by the program, not the operator
};

}  // namespace plakor::ui
