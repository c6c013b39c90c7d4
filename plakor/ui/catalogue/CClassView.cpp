#include "plakor/ui/catalogue/CClassView.h"

#include <QContextMenuEvent>
#include <QFile>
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

#include "config/AdConfigKeys.h"
#include "config/IniText.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/EditorText.h"
#include "plakor/ui/editor/CPlakorView.h"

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

// The [pic-N] numbers that have a section, from the lines of the last load.
std::set<int> AdSectionsIn(const std::vector<std::string>& lines) {
  std::set<int> numbers;
  for (const auto& line : lines) {
    const auto name = HeaderNameOf(line);
    if (!name || !name->starts_with(adkey::kAdSectionPrefix)) continue;
    const int number = AtoiText(name->substr(adkey::kAdSectionPrefix.size()));
    if (number > 0 && adkey::AdSectionName(number) == *name) numbers.insert(number);
  }
  return numbers;
}

}  // namespace

CClassView::CClassView(const QString& dataFolder, QWidget* parent)
    : QWidget(parent), dataFolder_(dataFolder) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("catalogueTree"));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  tree_->setItemDelegate(new LabelEditDelegate(
      [this](const QModelIndex& index, const QString& text) { OnLabelEdited(ItemOf(tree_, index), text); },
      tree_));
  layout->addWidget(tree_, 1);
  noteLabel_ = new QLabel(this);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  noteLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
  noteLabel_->setWordWrap(true);
  noteLabel_->hide();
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
  LoadCatalogue();
}

int CClassView::EntryNumberOf(const QTreeWidgetItem* item) {
  return item == nullptr ? 0 : item->data(0, kEntryRole).toInt();
}

bool CClassView::IsTypeNode(const QTreeWidgetItem* item) const {
  return item != nullptr && std::find(typeNodes_.begin(), typeNodes_.end(), item) != typeNodes_.end();
}

QString CClassView::Note() const { return noteLabel_->text(); }

void CClassView::SetNote(const QString& note) {
  noteLabel_->setText(note);
  noteLabel_->setVisible(!note.isEmpty());
}

void CClassView::LoadCatalogue() {
  for (AdType type : {AdType::kChannel, AdType::kPowerOn, AdType::kDefaultChannel, AdType::kOsd,
                      AdType::kHangOut}) {
    qDeleteAll(TypeNode(type)->takeChildren());
  }
  current_ = nullptr;

  const int total = config_.GetTotalPic();  // also loads the lines read below
  const std::set<int> sections = AdSectionsIn(config_.Ini().Lines());
  std::vector<KeyEdit> edits;
  // Numbers without a section are skipped like entries without adv_type,
  // so only existing sections are read: a hand-edited huge total_pic costs nothing.
  for (const int n : sections) {
    if (n > total) break;
    const int adType = config_.GetAdvType(n);
    if (adType < 0) continue;
    std::string name = config_.GetAdName(n);
    const std::string path = config_.GetAdPath(n);
    if (name.empty() && path.find_first_of("/\\") != std::string::npos) name = FileNameOf(path);
    nextAdNumber_ = n;
    AddEntryItem(name, path, adType, edits);
  }
  // A new entry must never land in a section that exists already: it would
  // inherit that section's keys.
  if (total > 0 && total < INT_MAX) nextAdNumber_ = std::max(nextAdNumber_, total + 1);
  while (sections.contains(nextAdNumber_)) ++nextAdNumber_;

  if (config_.StoreEdits(edits, EditRule::kOnlyDifferent, false) == StoreResult::kSaveFailed) {
    SetNote(kSaveFailedNote);
  }
  for (AdType type : {AdType::kChannel, AdType::kHangOut, AdType::kPowerOn, AdType::kDefaultChannel}) {
    TypeNode(type)->setExpanded(true);
  }
}

bool CClassView::AddEntryItem(const std::string& name, const std::string& path, int adType,
                              std::vector<KeyEdit>& edits) {
  if (name.empty() || path.empty() || !AdTypeName(adType)) return false;
  const int n = nextAdNumber_;
  auto* item = new QTreeWidgetItem(typeNodes_[static_cast<std::size_t>(adType)], {DecodeFileName(name)});
  item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(0, kEntryRole, n);
  const std::string section = adkey::AdSectionName(n);
  edits.push_back({section, std::string(adkey::kPath), path});
  edits.push_back({section, std::string(adkey::kName), name});
  edits.push_back({section, std::string(adkey::kAdvType), std::to_string(adType)});
  edits.push_back({section, std::string(adkey::kPicType), std::to_string(CodeOf(PictureTypeOf(path)))});
  ++nextAdNumber_;
  return true;
}

bool CClassView::AddCatalogueEntry(const std::string& name, const std::string& path, int adType) {
  std::vector<KeyEdit> edits;
  if (!AddEntryItem(name, path, adType, edits)) return false;
  if (config_.StoreEdits(edits, EditRule::kAlways, false) == StoreResult::kSaveFailed) {
    SetNote(kSaveFailedNote);
  }
  return true;
}

bool CClassView::AddEntryFromPicture(const std::string& name, const std::string& path, int adType) {
  std::vector<KeyEdit> edits;
  if (!AddEntryItem(name, path, adType, edits)) return false;
  // total_pic covers the new entry at once, so it is never left invisible.
  edits.push_back({std::string(adkey::kSystemSection), std::string(adkey::kTotalPic),
                   std::to_string(nextAdNumber_ - 1)});
  if (config_.StoreEdits(edits, EditRule::kAlways, true) == StoreResult::kSaveFailed) {
    SetNote(kSaveFailedNote);
    return false;
  }
  SetNote({});
  return true;
}

bool CClassView::ReplaceEntryPicture(int n, const std::string& name) {
  // Every type node: the label must follow the new picture whatever the type.
  for (QTreeWidgetItem* node : typeNodes_) {
    for (int i = 0; i < node->childCount(); ++i) {
      if (EntryNumberOf(node->child(i)) == n) {
        node->child(i)->setText(0, DecodeFileName(name));
        return true;
      }
    }
  }
  return false;
}

void CClassView::ShowEntryInEditor(int n) {
  if (editor_ == nullptr) return;
  editor_->ShowEntry(n);
  if (channels_ != nullptr) channels_->MarkEntryChannels(config_.GetProgramNo(n));
}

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
  if (IsTypeNode(item->parent()) && n > 0) ShowEntryInEditor(n);
}

void CClassView::OnRightClick(const QPoint& pos) {
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (item == nullptr) return;
  unsigned commandMask = kAllCommands;
  tree_->setCurrentItem(item);
  if (item->parent() == root_) {
    commandMask &= ~(kRenameBit | kDeleteBit);
  } else {
    commandMask &= ~kAddBit;
  }
  for (AdType limited : {AdType::kPowerOn, AdType::kDefaultChannel}) {
    if (item == TypeNode(limited) && item->childCount() > kSingleEntryNodeLimit) commandMask &= ~kAddBit;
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
  menu_.add->setEnabled((commandMask & kAddBit) != 0);
  menu_.rename->setEnabled((commandMask & kRenameBit) != 0);
  menu_.remove->setEnabled((commandMask & kDeleteBit) != 0);
  tree_->setFocus();
  menu_.menu->popup(tree_->viewport()->mapToGlobal(pos));
}

void CClassView::Add() {
  if (editor_ == nullptr) return;
  editor_->SetBoundEntry(CPlakorView::kAddingEntry);
  editor_->SetPendingAdType(pendingAdType_);
  editor_->OpenPicture();
  // Also after a cancelled dialog; written only when it differs.
  const std::vector<KeyEdit> total = {{std::string(adkey::kSystemSection), std::string(adkey::kTotalPic),
                                       std::to_string(nextAdNumber_ - 1)}};
  if (config_.StoreEdits(total, EditRule::kOnlyDifferent, false) == StoreResult::kSaveFailed) {
    SetNote(kSaveFailedNote);
  }
}

void CClassView::Rename() {
  if (current_ == nullptr) return;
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
  const auto name = HoldsLineBreak(text) ? std::nullopt : EncodeFileName(text);
  if (!name) {
    SetNote(QStringLiteral("Rename: this name cannot be stored; the old name stays."));
    return;
  }
  if (!config_.SetAdName(n, *name)) {
    SetNote(kSaveFailedNote);
    return;
  }
  item->setText(0, text);
  SetNote({});
}

void CClassView::Delete() {
  const int n = EntryNumberOf(current_);
  if (n <= 0) return;
  // The editor and the check marks must not stay on the deleted number: the
  // entry after it moves into that number.
  if (editor_ != nullptr) editor_->Unbind();
  if (channels_ != nullptr) channels_->MarkEntryChannels({});
  if (!config_.DeleteAd(n)) SetNote(kSaveFailedNote);
  current_ = nullptr;
  LoadCatalogue();
}

}  // namespace plakor::ui
