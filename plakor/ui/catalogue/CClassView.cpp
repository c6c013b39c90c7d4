#include "plakor/ui/catalogue/CClassView.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <unistd.h>
#include <fcntl.h>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <functional>
#include <set>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/IniText.h"
#include "common/ui/uikit/BoxText.h"
#include "plakor/ui/editor/EditorText.h"

namespace plakor::ui {
namespace {

constexpr int kEntryRole = Qt::UserRole;

// Type nodes from the top, as the operator sees them.
constexpr std::array<AdType, 5> kNodeOrder = {AdType::kPowerOn, AdType::kDefaultChannel,
                                              AdType::kChannel, AdType::kOsd, AdType::kHangOut};
// The nodes a right-click offers the menu on, with the pending ad type they set.
constexpr std::array<AdType, 4> kMenuNodes = {AdType::kChannel, AdType::kHangOut, AdType::kPowerOn,
                                              AdType::kDefaultChannel};

// Hands the text of a finished label edit to the pane instead of writing
// it into the item; a cancelled edit (Esc) never gets here.
class LabelEditDelegate : public QStyledItemDelegate {
 public:
  using Commit = std::function<void(const QModelIndex&, const QString&)>;
  LabelEditDelegate(Commit onCommit, QObject* parent)
      : QStyledItemDelegate(parent), onCommit_(std::move(onCommit)) {}

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) onCommit_(index, line->text());
  }

 private:
  Commit onCommit_;
};

QTreeWidgetItem* ItemOf(const QTreeWidget* tree, const QModelIndex& index) {
  if (!index.isValid()) return nullptr;
  if (!index.parent().isValid()) return tree->topLevelItem(index.row());
  QTreeWidgetItem* parent = ItemOf(tree, index.parent());
  return parent != nullptr ? parent->child(index.row()) : nullptr;
}

constexpr int kPathRole = Qt::UserRole + 1;  // stored path bytes
constexpr int kNameRole = Qt::UserRole + 2;  // stored name bytes (GBK)
constexpr int kRereadDelayMs = 100;          // a save is a burst of events: one reread after it

QByteArray BytesOf(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }
std::string TextOf(const QVariant& value) { return value.toByteArray().toStdString(); }

}  // namespace

CClassView::CClassView(const QString& dataFolder, QWidget* parent)
    : QWidget(parent), dataFolder_(dataFolder) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  const auto redLabel = [this](const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("color: #b00000;"));
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    label->hide();
    return label;
  };
  bannerLabel_ = redLabel("bannerLabel");
  layout->addWidget(bannerLabel_);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("catalogueTree"));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  tree_->setItemDelegate(new LabelEditDelegate(
      [this](const QModelIndex& index, const QString& text) { OnLabelEdited(ItemOf(tree_, index), text); },
      tree_));
  layout->addWidget(tree_, 1);
  // In place of the tree when the file could not be read.
  problemLabel_ = redLabel("problemLabel");
  problemLabel_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  problemLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(problemLabel_, 1);
  noteLabel_ = redLabel("noteLabel");
  layout->addWidget(noteLabel_);
  setFocusProxy(tree_);

  const auto editable = [](QTreeWidgetItem* item) { item->setFlags(item->flags() | Qt::ItemIsEditable); };
  root_ = new QTreeWidgetItem(tree_, {QStringLiteral("Advertise Type")});
  QFont bold = root_->font(0);
  bold.setBold(true);
  root_->setFont(0, bold);
  root_->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
  editable(root_);
  for (AdType type : kNodeOrder) {
    auto* node = new QTreeWidgetItem(root_, {QString::fromLatin1(kAdTypeNames[CodeOf(type)])});
    node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    editable(node);
    typeNodes_[static_cast<std::size_t>(CodeOf(type))] = node;
  }
  TypeNode(AdType::kOsd)->setExpanded(true);
  TypeNode(AdType::kHangOut)->setExpanded(true);
  root_->setExpanded(true);

  menu_ = MakePrgMenu(this);
  menu_.load->setEnabled(false);  // the catalogue does not handle Load
  connect(menu_.add, &QAction::triggered, this, &CClassView::Add);
  connect(menu_.rename, &QAction::triggered, this, &CClassView::Rename);
  connect(menu_.remove, &QAction::triggered, this, &CClassView::Delete);

  tree_->viewport()->installEventFilter(this);
  tree_->installEventFilter(this);

  config_.SetFileName(QFile::encodeName(dataFolder_ + QLatin1Char('/') +
                                        QLatin1String(AdConfigFile::kFileName.data(),
                                                      static_cast<qsizetype>(AdConfigFile::kFileName.size())))
                          .toStdString());
  // Someone else's change (a hand edit, another tool, a restore) reaches the
  // tree. A save renames a new file over the old one, so the folder is
  // watched too.
  watcher_ = new QFileSystemWatcher(this);
  rereadTimer_ = new QTimer(this);
  rereadTimer_->setSingleShot(true);
  rereadTimer_->setInterval(kRereadDelayMs);
  connect(rereadTimer_, &QTimer::timeout, this, &CClassView::RereadTree);
  connect(watcher_, &QFileSystemWatcher::fileChanged, rereadTimer_, qOverload<>(&QTimer::start));
  connect(watcher_, &QFileSystemWatcher::directoryChanged, rereadTimer_, qOverload<>(&QTimer::start));
  connect(&binding_, &EntryBinding::changed, this, &CClassView::OnBindingChanged);
  connect(&binding_, &EntryBinding::changedElsewhere, this, &CClassView::EntryChangedElsewhere);
  connect(&binding_, &EntryBinding::newEntryOffered, this, &CClassView::AddEntryFromPicture);
  LoadCatalogue();
}

int CClassView::EntryNumberOf(const QTreeWidgetItem* item) {
  return item == nullptr ? 0 : item->data(0, kEntryRole).toInt();
}

EntryIdentity CClassView::IdentityOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return {};
  return {EntryNumberOf(item), TextOf(item->data(0, kPathRole)), TextOf(item->data(0, kNameRole)), std::nullopt};
}

bool CClassView::IsTypeNode(const QTreeWidgetItem* item) const {
  return item != nullptr && std::find(typeNodes_.begin(), typeNodes_.end(), item) != typeNodes_.end();
}

QString CClassView::Note() const { return noteLabel_->text(); }
QString CClassView::Problem() const { return problemLabel_->isVisible() || !view_.Writable() ? problemLabel_->text() : QString(); }
QString CClassView::Banner() const { return bannerLabel_->text(); }

void CClassView::SetNote(const QString& note) {
  noteLabel_->setText(note);
  noteLabel_->setVisible(!note.isEmpty());
}

void CClassView::WatchFile() {
  const QString file = QFile::decodeName(QByteArray::fromStdString(config_.FileName()));
  if (!watcher_->directories().contains(dataFolder_)) watcher_->addPath(dataFolder_);
  // A file replaced by a rename is a new file: watched again after each reread.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (view_.state == CatalogueState::kReadable) watcher_->addPath(file);
}

void CClassView::ShowState() {
  const bool writable = view_.Writable();
  tree_->setVisible(writable);
  problemLabel_->setVisible(!writable);
  if (!writable) {
    problemLabel_->setText(QStringLiteral("The ad catalogue could not be read: %1.\nNothing is saved until it can be "
                                          "read; the catalogue reloads when the file changes.")
                               .arg(uikit::FromUtf8OrGbk(view_.problem)));
  }
  tree_->setEditTriggers(writable ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
  // A folder the process may not write: every change would fail. Said from the start.
  const QByteArray folder = QFile::encodeName(dataFolder_);
  const QByteArray file = QByteArray::fromStdString(config_.FileName());
  const bool folderWritable = ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
  const bool fileWritable = !QFileInfo::exists(QFile::decodeName(file)) ||
                            ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0;
  QString banner;
  if (!folderWritable) {
    banner = QStringLiteral("The data folder %1 is read-only: changes cannot be saved.").arg(dataFolder_);
  } else if (!fileWritable && writable) {  // an unreadable file says so in place of the tree
    banner = QStringLiteral("%1 is read-only: changes cannot be saved.").arg(QFile::decodeName(file));
  }
  bannerLabel_->setText(banner);
  bannerLabel_->setVisible(!banner.isEmpty());
  binding_.SetCatalogueState(view_.state);
}

void CClassView::BuildItems() {
  for (QTreeWidgetItem* node : typeNodes_) qDeleteAll(node->takeChildren());
  current_ = nullptr;
  for (const CatalogueEntry& entry : view_.entries) {
    auto* item = new QTreeWidgetItem(typeNodes_[static_cast<std::size_t>(entry.adType)]);
    // A name is GBK, like the texts; a file name taken from the path is the file system's.
    item->setText(0, entry.name.empty() ? DecodeFileName(entry.label) : uikit::FromGbk(entry.name));
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, kEntryRole, entry.number);
    item->setData(0, kPathRole, BytesOf(entry.path));
    item->setData(0, kNameRole, BytesOf(entry.name));
  }
  for (AdType type : {AdType::kChannel, AdType::kHangOut, AdType::kPowerOn, AdType::kDefaultChannel}) {
    TypeNode(type)->setExpanded(true);
  }
}

void CClassView::LoadCatalogue() {
  // Reading writes nothing: a name taken from a path is only shown.
  view_ = catalogue_.Read();
  BuildItems();
  ShowState();
  WatchFile();
}

QTreeWidgetItem* CClassView::ItemOfEntry(int n) const {
  for (QTreeWidgetItem* node : typeNodes_) {
    for (int i = 0; i < node->childCount(); ++i) {
      if (EntryNumberOf(node->child(i)) == n) return node->child(i);
    }
  }
  return nullptr;
}

void CClassView::SelectEntry(int n) {
  if (QTreeWidgetItem* item = ItemOfEntry(n)) {
    tree_->setCurrentItem(item);
    current_ = item;
  }
}

void CClassView::FollowBinding() {
  if (binding_.Bound()) binding_.Follow(FollowEntry(binding_.Snapshot(), view_));
}

void CClassView::OnBindingChanged(EntryBinding::Change change) {
  const int n = binding_.Number();
  if (change == EntryBinding::Change::kBound) {
    SelectEntry(n);
    return;
  }
  if (change != EntryBinding::Change::kSaved) return;
  // A new picture or name saved from the form: the item shows it at once.
  QTreeWidgetItem* item = ItemOfEntry(n);
  const EntryIdentity& saved = binding_.Snapshot();
  if (item == nullptr || (IdentityOf(item).path == saved.path && IdentityOf(item).name == saved.name)) return;
  // An empty name shows the picture's file name, as a load does.
  const std::string label = saved.name.empty() ? FileNameOf(saved.path) : saved.name;
  item->setText(0, saved.name.empty() ? DecodeFileName(label) : uikit::FromGbk(saved.name));
  item->setData(0, kPathRole, BytesOf(saved.path));
  item->setData(0, kNameRole, BytesOf(saved.name));
  for (CatalogueEntry& entry : view_.entries) {
    if (entry.number == n) {
      entry.path = saved.path;
      entry.name = saved.name;
      entry.label = label;
    }
  }
}

void CClassView::RereadTree() {
  const EntryIdentity selected = IdentityOf(tree_->currentItem());
  const bool hadSelection = selected.number > 0;
  // The bound ad's item stays selected where the binding finds it, by all
  // of its keys: of two ads sharing a picture and a name, the one it was.
  const bool selectionOnBinding = binding_.Bound() && selected.number == binding_.Number();
  const bool wasWritable = view_.Writable();
  const CatalogueView fresh = catalogue_.Read();
  if (fresh.state == view_.state && fresh.problem == view_.problem && fresh.entries == view_.entries) {
    // Our own save, or a change of keys the tree does not show: the tree
    // (and a label being edited) stays; the form follows the file.
    view_.total = fresh.total;
    view_.nextNumber = fresh.nextNumber;
    view_.entries = fresh.entries;  // the same as shown, with the keys as they are now
    ShowState();
    WatchFile();
    FollowBinding();
    if (selectionOnBinding && binding_.Bound()) SelectEntry(binding_.Number());
    return;
  }
  LoadCatalogue();
  if (hadSelection) {
    if (const CatalogueEntry* entry = view_.FindLike(selected)) SelectEntry(entry->number);
  }
  FollowBinding();
  if (selectionOnBinding && binding_.Bound()) SelectEntry(binding_.Number());
  if (!wasWritable && view_.Writable()) SetNote({});
}

bool CClassView::ConfirmItem(const QTreeWidgetItem* item) {
  const EntryIdentity identity = IdentityOf(item);
  config_.Ini().LoadLines();
  if (config_.Ini().LastReadAllowsSave() && config_.LinesHoldEntry(identity)) return true;
  RereadTree();
  SetNote(config_.Ini().LastReadAllowsSave() ? kEntryChangedNote : QString());
  return false;
}

void CClassView::EntryChangedElsewhere() {
  RereadTree();
  SetNote(kEntryChangedNote);
}

bool CClassView::AddEntryFromPicture(const std::string& name, const std::string& path, int adType) {
  const AddOutcome added = catalogue_.Add(adType, path, name);
  if (!added.Added()) {
    // Nothing is shown that was not stored: no item, the same next number.
    SetNote(QString::fromLatin1(AddRefusalText(added.refusal).data()));
    binding_.RefuseNewEntry(Note());
    LoadCatalogue();
    return false;
  }
  SetNote({});
  LoadCatalogue();
  ShowEntryInEditor(added.number);  // selects its item too
  return true;
}

void CClassView::ShowEntryInEditor(int n) { binding_.Bind(config_.ReadIdentity(n)); }

bool CClassView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) OnLeftClick(mouse->position().toPoint());
  } else if (event->type() == QEvent::ContextMenu &&
             (watched == tree_->viewport() || watched == tree_)) {
    auto* request = static_cast<QContextMenuEvent*>(event);
    // A request from the keyboard carries no position: nothing is shown.
    if (request->reason() == QContextMenuEvent::Mouse) {
      const QPoint pos = watched == tree_ ? tree_->viewport()->mapFrom(tree_, request->pos()) : request->pos();
      OnRightClick(pos);
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CClassView::OnLeftClick(const QPoint& pos) {
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (item == nullptr) return;
  current_ = item;
  const int n = EntryNumberOf(item);
  if (!IsTypeNode(item->parent()) || n <= 0) return;
  // The entry the operator clicked, not whatever [pic-N] holds now.
  if (!ConfirmItem(item)) return;
  ShowEntryInEditor(n);
}

void CClassView::OnRightClick(const QPoint& pos) {
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (item == nullptr) return;
  unsigned commandMask = view_.Writable() ? kAllCommands : 0u;
  tree_->setCurrentItem(item);
  if (item->parent() == root_) {
    commandMask &= ~(kRenameBit | kDeleteBit);
  } else {
    commandMask &= ~kAddBit;
  }
  bool offersMenu = false;
  for (AdType type : kMenuNodes) {
    QTreeWidgetItem* node = TypeNode(type);
    if (item == node || item->parent() == node) {
      pendingAdType_ = CodeOf(type);
      offersMenu = true;
    }
  }
  current_ = item;
  if (!offersMenu) return;
  // The limits the sender holds, as the file is now.
  if (item->parent() == root_ && view_.Writable()) {
    const AddRefusal refusal = CheckAdd(catalogue_.Read(), pendingAdType_);
    if (refusal != AddRefusal::kNone) {
      commandMask &= ~kAddBit;
      SetNote(QString::fromLatin1(AddRefusalText(refusal).data()));
    }
  }
  menu_.add->setEnabled((commandMask & kAddBit) != 0);
  menu_.rename->setEnabled((commandMask & kRenameBit) != 0);
  menu_.remove->setEnabled((commandMask & kDeleteBit) != 0);
  tree_->setFocus();
  menu_.menu->popup(tree_->viewport()->mapToGlobal(pos));
}

void CClassView::Add() {
  if (!view_.Writable()) return;
  binding_.AskForNewEntry(pendingAdType_);  // the editor asks for the picture
}

void CClassView::Rename() {
  if (current_ == nullptr || !view_.Writable()) return;
  tree_->setFocus();
  tree_->setCurrentItem(current_);
  tree_->editItem(current_, 0);
}

void CClassView::OnLabelEdited(QTreeWidgetItem* item, const QString& text) {
  // The edited item, not the last clicked one: F2 edits the item selected
  // with the keyboard, and a click elsewhere ends the edit after the
  // current item has moved on.
  if (item == nullptr) return;
  const int n = EntryNumberOf(item);
  if (n <= 0) {
    item->setText(0, text);  // only what is shown; the next start shows the fixed labels
    return;
  }
  if (HoldsLineBreak(text)) {
    SetNote(QStringLiteral("Rename: a line break cannot be stored; the old name stays."));
    return;
  }
  // Names are stored in the boxes' code page, like the texts.
  const auto name = uikit::ToGbk(text);
  if (!name) {
    SetNote(QStringLiteral("Name") + kGbkRefusedNote);
    return;
  }
  const EntryIdentity identity = IdentityOf(item);
  const std::vector<KeyEdit> edit = {{adkey::AdSectionName(n), std::string(adkey::kName), *name}};
  const StoreResult result = config_.StoreEdits(edit, EditRule::kAlways, false, &identity);
  if (result == StoreResult::kEntryChanged) {
    EntryChangedElsewhere();
    return;
  }
  if (result == StoreResult::kSaveFailed) {
    SetNote(kSaveFailedNote);
    return;
  }
  item->setData(0, kNameRole, BytesOf(*name));
  // An empty name shows the picture's file name, as the next load would.
  item->setText(0, name->empty() ? DecodeFileName(FileNameOf(identity.path)) : text);
  for (CatalogueEntry& entry : view_.entries) {
    if (entry.number == n) entry.name = *name;
  }
  if (binding_.Number() == n) binding_.TakeSaved(config_.IdentityInLines(n));
  SetNote({});
}

void CClassView::Delete() {
  const int n = EntryNumberOf(current_);
  if (n <= 0 || !view_.Writable()) return;
  const EntryIdentity identity = IdentityOf(current_);
  if (!config_.DeleteAd(n, &identity)) {
    const bool moved = config_.Ini().LastReadAllowsSave() && !config_.LinesHoldEntry(identity);
    RereadTree();
    SetNote(moved ? kEntryChangedNote : kSaveFailedNote);
    return;
  }
  // The binding must not stay on the deleted number: the entry after it
  // moves into that number. Another bound entry follows its move.
  if (binding_.Number() == n) binding_.Unbind();
  current_ = nullptr;
  RereadTree();
  SetNote({});
}

}  // namespace plakor::ui
