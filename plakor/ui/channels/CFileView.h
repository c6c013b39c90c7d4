#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

#include "config/AdConfigFile.h"
#include "plakor/ui/channels/PrgMenu.h"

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
  static constexpr std::size_t kMaxProgramNoChars = 511;

  // Reads config.txt of `dataFolder` at once.
  CFileView(AdConfigFile& config, const QString& dataFolder, QWidget* parent = nullptr);

  // The editor whose bound entry the check boxes change; none: they do nothing.
  void SetEditor(CPlakorView* editor) { editor_ = editor; }

  // Shows the channels of the file in place of those shown, with positions
  // from 0; problems are told in message boxes.
  void LoadChannelPane(const QString& path);
  // Clears every check mark, then ticks the listed channel positions.
  void MarkEntryChannels(std::string_view programNo);
  // The Load command: asks for a channel list file.
  void Load();

  QTreeWidget* Tree() const { return tree_; }
  QTreeWidgetItem* Root() const { return root_; }
  const PrgMenu& Menu() const { return menu_; }

 private:
  void ShowMessage(const QString& text);
  void OnItemChanged(QTreeWidgetItem* item);
  void OnContextMenu(const QPoint& pos);
  void SetCheck(QTreeWidgetItem* item, bool checked);

  AdConfigFile& config_;
  CPlakorView* editor_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  PrgMenu menu_;
  bool marking_ = false;  // check marks set by the program, not the operator
};

}  // namespace plakor::ui
