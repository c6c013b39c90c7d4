#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "config/AdCodes.h"
#include "config/AdConfigFile.h"
#include "plakor/ui/channels/PrgMenu.h"
#include "plakor/ui/editor/EntryCatalogue.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace plakor::ui {

class CFileView;
class CPlakorView;

// The ad catalogue pane "Advertise Type": every ad entry of adv_config.ini
// under the node of its ad type. Owns the one configuration file object the
// editor, the channel pane and the settings reach the file through. A left
// click on an entry binds the editor to it; the "PRG" context menu and label
// editing add, rename and delete entries.
class CClassView : public QWidget, public EntryCatalogue {
  Q_OBJECT

 public:
  // Command mask bits of the context menu.
  static constexpr unsigned kAddBit = 1u << 0;
  static constexpr unsigned kRenameBit = 1u << 1;
  static constexpr unsigned kDeleteBit = 1u << 2;
  static constexpr unsigned kAllCommands = kAddBit | kRenameBit | kDeleteBit;
  // "PowerOn Adv" and "Default Chn Adv" take new entries while they hold at most this many.
  static constexpr int kSingleEntryNodeLimit = 1;

  // Loads the catalogue of adv_config.ini in `dataFolder` at once.
  explicit CClassView(const QString& dataFolder, QWidget* parent = nullptr);

  AdConfigFile& Config() { return config_; }
  void SetEditor(CPlakorView* editor) { editor_ = editor; }
  void SetChannelPane(CFileView* channels) { channels_ = channels; }

  // Rebuilds the entry items from the file; stores, in one save, the keys
  // that loading settles (a name taken from the path, pic_type from it).
  void LoadCatalogue();
  // Puts an entry under the node of adType with the next ad number and
  // stores its path, name, adv_type and pic_type. False when refused.
  bool AddCatalogueEntry(const std::string& name, const std::string& path, int adType);
  // Binds the editor to entry n, fills it and marks the entry's channels.
  void ShowEntryInEditor(int n);

  // EntryCatalogue
  bool ReplaceEntryPicture(int n, const std::string& name) override;
  bool AddEntryFromPicture(const std::string& name, const std::string& path, int adType) override;

  // The menu commands.
  void Add();
  void Rename();
  void Delete();

  int NextAdNumber() const { return nextAdNumber_; }
  QTreeWidgetItem* CurrentItem() const { return current_; }
  QTreeWidget* Tree() const { return tree_; }
  QTreeWidgetItem* Root() const { return root_; }
  QTreeWidgetItem* TypeNode(AdType type) const { return typeNodes_[static_cast<std::size_t>(CodeOf(type))]; }
  const PrgMenu& Menu() const { return menu_; }
  int PendingAdType() const { return pendingAdType_; }
  // The visible note of the last refused or failed change; empty when none.
  QString Note() const;

  // The ad number an item stands for; 0 for the root and the type nodes.
  static int EntryNumberOf(const QTreeWidgetItem* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool AddEntryItem(const std::string& name, const std::string& path, int adType,
                    std::vector<KeyEdit>& edits);
  bool IsTypeNode(const QTreeWidgetItem* item) const;
  void OnLeftClick(const QPoint& pos);
  void OnRightClick(const QPoint& pos);
  void OnLabelEdited(QTreeWidgetItem* item, const QString& text);
  void SetNote(const QString& note);

  AdConfigFile config_;
  QString dataFolder_;
  CPlakorView* editor_ = nullptr;
  CFileView* channels_ = nullptr;

  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  std::array<QTreeWidgetItem*, kAdTypeNames.size()> typeNodes_{};  // by adv_type
  QLabel* noteLabel_ = nullptr;
  PrgMenu menu_;

  QTreeWidgetItem* current_ = nullptr;
  int nextAdNumber_ = 1;
  int pendingAdType_ = 0;
};

}  // namespace plakor::ui
