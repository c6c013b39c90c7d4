#pragma once

// CClassView: the ad catalogue pane, the tree of ads in adv_config.ini.

#include <QString>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "plakor/config/AdCodes.h"
#include "plakor/config/AdCatalogue.h"
#include "plakor/config/AdConfigFile.h"
#include "plakor/ui/catalogue/PrgMenu.h"
#include "plakor/ui/editor/EntryBinding.h"

class QFileSystemWatcher;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace plakor::ui {

// The ad catalogue pane "Advertise Type": every ad entry of adv_config.ini
// under the node of its ad type. Owns the one configuration file object and
// the entry binding, which the editor, the channel pane and the settings
// reach through it. A left click on an entry binds it; the "PRG" context
// menu and label editing add, rename and delete entries.
class CClassView : public QWidget {
  Q_OBJECT

 public:
  // Command mask bits of the context menu.
  static constexpr unsigned kAddBit = 1u << 0;
  static constexpr unsigned kRenameBit = 1u << 1;
  static constexpr unsigned kDeleteBit = 1u << 2;
  static constexpr unsigned kAllCommands = kAddBit | kRenameBit | kDeleteBit;

  // Loads the catalogue of adv_config.ini in `dataFolder` at once.
  explicit CClassView(const QString& dataFolder, QWidget* parent = nullptr);

  AdConfigFile& Config() { return config_; }
  // The entry the panes are bound to.
  EntryBinding& Binding() { return binding_; }

  // Rebuilds the entry items from the file; stores, in one save, the keys
  // that loading settles (a name taken from the path, pic_type from it).
  // A file that could not be read shows why in place of the tree, and
  // nothing is written until a reread reads it whole.
  void LoadCatalogue();
  // After the file changed elsewhere: reads the tree again, keeping the selection and the
  // binding on the entries that are still there.
  void RereadTree();
  // Binds entry n as the file holds it now: the editor and the channel
  // pane show it.
  void ShowEntryInEditor(int n);
  // A write found the bound entry changed in the file: rereads the tree, with a note.
  void EntryChangedElsewhere();
  // Adds an entry of `adType` for the picture (path, name, adv_type,
  // pic_type, total_pic and the version bump in one save) and binds it;
  // false, with a note, when nothing was added.
  bool AddEntryFromPicture(const std::string& name, const std::string& path, int adType);

  // The catalogue as last read.
  const CatalogueView& View() const { return view_; }
  bool Writable() const { return view_.Writable(); }
  // The red text shown in place of the tree when the file could not be read.
  QString Problem() const;
  // The banner of a read-only data folder; empty when the folder may be written.
  QString Banner() const;

  // The menu commands.
  void Add();
  void Rename();
  void Delete();

  int NextAdNumber() const { return view_.nextNumber; }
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
  // The path and stored name the item stands for.
  static EntryIdentity IdentityOf(const QTreeWidgetItem* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildItems();
  void ShowState();
  void WatchFile();
  QTreeWidgetItem* ItemOfEntry(int n) const;
  bool IsTypeNode(const QTreeWidgetItem* item) const;
  // Whether [pic-N] still holds what the item shows; rereads the tree with a note when not.
  bool ConfirmItem(const QTreeWidgetItem* item);
  void OnLeftClick(const QPoint& pos);
  void OnRightClick(const QPoint& pos);
  void OnLabelEdited(QTreeWidgetItem* item, const QString& text);
  void SetNote(const QString& note);
  // What the tree does when the binding changes.
  void OnBindingChanged(EntryBinding::Change change);
  // The bound entry in the catalogue as now read.
  void FollowBinding();
  void SelectEntry(int n);

  AdConfigFile config_;
  EntryBinding binding_;
  QString dataFolder_;

  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  std::array<QTreeWidgetItem*, kAdTypeNames.size()> typeNodes_{};  // by adv_type
  QLabel* noteLabel_ = nullptr;
  QLabel* problemLabel_ = nullptr;
  QLabel* bannerLabel_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* rereadTimer_ = nullptr;
  PrgMenu menu_;

  AdCatalogue catalogue_{config_};
  CatalogueView view_;
  QTreeWidgetItem* current_ = nullptr;
  int pendingAdType_ = 0;
};

}  // namespace plakor::ui
