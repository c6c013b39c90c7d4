/*
 * Shows a channel list file as a checkable tree under one root, and keeps the ticks equal to the
 * program_no key of the entry the shared binding points to. LoadChannelPane reads and parses the
 * file, rebuilds the items with each one's list position stored in it, and re-watches the file so
 * outside changes reload it quietly. Binding changes re-tick the boxes through MarkEntryChannels.
 * A tick by the user goes through OnItemChanged, which writes program_no through the shared file
 * object and puts the tick back when nothing was stored. The marking_ flag tells the code's own
 * check changes apart from the user's.
 */
#include "plakor/ui/channels/CFileView.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QHeaderView>
#include <QMessageBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>

#include "common/files/ChannelListName.h"
#include "plakor/config/IniText.h"
#include "plakor/config/AdFieldRules.h"
#include "plakor/config/FileBytes.h"
#include "plakor/ui/channels/ChannelPaneReader.h"
#include "common/ui/uikit/BoundedMessage.h"
#include "plakor/ui/editor/EditorText.h"
#include "common/ui/uikit/BoxText.h"

namespace plakor::ui {
namespace {

// Each channel item keeps its zero-based position in the list under this role; program_no is
// matched and written by these positions, not by names.
constexpr int kPositionRole = Qt::UserRole;
const QString kTitle = QStringLiteral("Plakor");

// Turns one parse message into the text shown; only kUnknownKey carries detail, as GBK bytes, and
// only kEmptyFile uses the path.
QString MessageText(const ChannelPaneMessage& message, const QString& path) {
  using Kind = ChannelPaneMessage::Kind;
  switch (message.kind) {
    case Kind::kEmptyFile:
      // The second placeholder is filled with an empty string, so the path is followed directly by
      // the comma and the semicolon.
      return QStringLiteral("错误的配置文件:%1,%2;").arg(path, QString());
    case Kind::kBadHeader:
      return QStringLiteral("错误的配置文件!");
    case Kind::kUnknownKey:
      return QStringLiteral("未知格式:%1").arg(uikit::FromGbk(message.detail));
    case Kind::kBadAddress:
      return QStringLiteral("错误的IP地址");
    case Kind::kIncomplete:
      return QStringLiteral("参数不完整,正确的格式:@mcast:1:name:multicast:port:note#,缺参数");
  }
  // Reached only for a kind value outside the listed cases.
  return {};
}

}  // namespace

CFileView::CFileView(AdConfigFile& config, EntryBinding& binding, const QString& dataFolder, QWidget* parent)
    : QWidget(parent), config_(config), binding_(binding) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  const auto makeLabel = [this](const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    // An ignored width lets long paths and notes wrap instead of widening the dock.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    return label;
  };
  fileLabel_ = makeLabel("fileLabel");
  fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(fileLabel_);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("channelTree"));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(tree_, 1);
  roomLabel_ = makeLabel("roomLabel");
  layout->addWidget(roomLabel_);
  noteLabel_ = makeLabel("noteLabel");
  noteLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
  noteLabel_->hide();
  layout->addWidget(noteLabel_);
  setFocusProxy(tree_);

  root_ = new QTreeWidgetItem(tree_, {QStringLiteral("Channels")});
  QFont bold = root_->font(0);
  bold.setBold(true);
  root_->setFont(0, bold);
  root_->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  root_->setFlags(root_->flags() | Qt::ItemIsUserCheckable);
  root_->setCheckState(0, Qt::Unchecked);

  menu_ = MakePrgMenu(this);
  connect(menu_.load, &QAction::triggered, this, &CFileView::Load);
  // itemChanged also fires for check changes the code makes itself; OnItemChanged filters those
  // out through marking_.
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
  connect(tree_, &QWidget::customContextMenuRequested, this, &CFileView::OnContextMenu);
  // The list shown follows its file; problems then go to the note, not to boxes.
  watcher_ = new QFileSystemWatcher(this);
  // path_ is read when the signal arrives, so after Load switches files the watcher reloads the
  // new one.
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { LoadChannelPane(path_, true); });

  // The first read is not quiet: while path_ is still empty a missing file only sets the file
  // line, but any other problem pops a box.
  LoadChannelPane(dataFolder + QLatin1Char('/') + QLatin1String(files::kChannelListFileName));
  root_->setExpanded(true);
  connect(&binding_, &EntryBinding::changed, this, &CFileView::OnBindingChanged);
  UpdateState();
}

void CFileView::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::Warning, kTitle, QString(), QMessageBox::Ok, this);
  uikit::SetBoundedText(box, text);  // a file with hundreds of bad lines still fits the screen
  box.exec();
}

QString CFileView::FileLine() const { return fileLabel_->text(); }
QString CFileView::RoomLine() const { return roomLabel_->text(); }
QString CFileView::Note() const { return noteLabel_->text(); }

void CFileView::SetNote(const QString& note) {
  noteLabel_->setText(note);
  // The note takes no room while it is empty.
  noteLabel_->setVisible(!note.isEmpty());
}

void CFileView::OnBindingChanged(EntryBinding::Change change) {
  switch (change) {
    case EntryBinding::Change::kBound:
    case EntryBinding::Change::kFollowed:
      // Reads program_no from the file object each time, so the ticks show what the file holds for
      // that entry now.
      MarkEntryChannels(config_.GetProgramNo(binding_.Number()));
      return;
    case EntryBinding::Change::kUnbound:
    case EntryBinding::Change::kRemoved:
      // Unticks every item.
      MarkEntryChannels({});
      return;
    case EntryBinding::Change::kWritable:
      UpdateState();
      return;
    case EntryBinding::Change::kSaved:
      return;  // only this pane saves program_no, and it shows what it saved
  }
}

// The boxes tick only for a bound entry of a catalogue that may be written,
// and the pane says how many more channels that entry can take.
void CFileView::UpdateState() {
  const int entry = binding_.Number();
  const bool enabled = binding_.Writable();
  {
    const QSignalBlocker quiet(tree_);
    for (int i = 0; i < root_->childCount(); ++i) {
      QTreeWidgetItem* item = root_->child(i);
      // Clearing ItemIsEnabled greys the box so it cannot be ticked; signals are blocked because a
      // flag change also emits itemChanged.
      item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
  }
  if (entry <= 0) {
    roomLabel_->setText(kNoAdSelectedText);
    return;
  }
  // The highest position in the list: 12 channels give 11, and an empty list gives 0 rather than
  // -1.
  const int largest = std::max(root_->childCount() - 1, 0);
  const std::size_t room = ProgramNoRoom(config_.GetProgramNo(entry), largest);
  roomLabel_->setText(QStringLiteral("This ad can take %1 more channels.").arg(room));
}

// On a read or parse failure the items already shown stay and only the message changes; on success
// path_ takes the new path and the items are rebuilt. quiet chooses the note over a box.
void CFileView::LoadChannelPane(const QString& path, bool quiet) {
  std::string bytes;
  const files::ReadOutcome outcome = ReadDataFile(QFile::encodeName(path).toStdString(), bytes);
  // The watch is reset on every call, even a failed one, so it moves to the path just tried; a
  // path that does not exist is left unwatched.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (QFileInfo::exists(path)) watcher_->addPath(path);
  std::vector<QString> problems;
  // When the read failed, parsing is skipped and read stays empty.
  const ChannelPaneRead read = outcome.Ok() ? ReadChannelPane(bytes) : ChannelPaneRead{};
  if (!outcome.Ok() || read.Failed()) {
    // Not a channel list: the channels shown stay, and the pane says why.
    const QString why = outcome.Ok() ? MessageText(read.messages.front(), path)
                                     : uikit::FromUtf8OrGbk(outcome.Describe(QFile::encodeName(path).toStdString()));
    const QString text = QStringLiteral("%1\nThe channels shown stay.").arg(why);
    // A channel list that is simply not there says nothing, as before.
    const bool missing = OnlyMissing(outcome);
    // Only while no list has been taken yet does a missing file stay silent; it still becomes
    // path_.
    if (path_.isEmpty() && missing) {
      fileLabel_->setText(QStringLiteral("File: %1 (not found)").arg(path));
      path_ = path;
      return;
    }
    // After that, a missing file only sets the note, even from Load; other failures raise a box
    // unless quiet.
    if (quiet || missing) {
      SetNote(text);
    } else {
      ShowMessage(text);
    }
    return;
  }
  path_ = path;
  fileLabel_->setText(QStringLiteral("File: %1").arg(path));
  {
    const QSignalBlocker quietTree(tree_);
    // Positions start at 0 for every list, so the old items must go.
    qDeleteAll(root_->takeChildren());
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (std::size_t position = 0; position < read.names.size(); ++position) {
      auto* item = new QTreeWidgetItem(root_, {uikit::FromGbk(read.names[position])});
      item->setIcon(0, icon);
      item->setData(0, kPositionRole, static_cast<int>(position));
      // Checkable but not editable, so a channel name cannot be changed in place.
      item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
      item->setCheckState(0, Qt::Unchecked);
    }
  }
  root_->setExpanded(true);
  // Every problem in one message, each with its line.
  QStringList lines;
  for (const ChannelPaneMessage& message : read.messages) {
    lines << QStringLiteral("Line %1: %2").arg(message.line).arg(MessageText(message, path));
  }
  // A note left by an earlier failure is cleared by a good read; warnings of this read then
  // replace it.
  SetNote({});
  if (!lines.isEmpty()) {
    if (quiet) {
      SetNote(lines.join(QLatin1Char('\n')));
    } else {
      ShowMessage(lines.join(QLatin1Char('\n')));
    }
  }
  // The rebuilt items all start unticked; they are re-ticked from the bound entry, and stay
  // unticked when nothing is bound.
  if (binding_.Bound()) MarkEntryChannels(config_.GetProgramNo(binding_.Number()));
  UpdateState();
}

// marking_ is restored rather than cleared, so a nested call leaves it set for the outer one;
// OnItemChanged ignores every change made while it is set.
void CFileView::SetCheck(QTreeWidgetItem* item, bool checked) {
  const bool was = marking_;
  marking_ = true;
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  marking_ = was;
}

// program_no is a comma list of positions: "0,3,,7" ticks positions 0, 3 and 7. Empty pieces are
// skipped, and a position that no item has is ignored.
void CFileView::MarkEntryChannels(std::string_view programNo) {
  for (int i = 0; i < root_->childCount(); ++i) SetCheck(root_->child(i), false);
  while (!programNo.empty()) {
    const auto comma = programNo.find(',');
    const std::string_view piece = programNo.substr(0, comma);
    // Drops the piece and its comma; with no comma left the rest is dropped, which ends the loop.
    programNo.remove_prefix(comma == std::string_view::npos ? programNo.size() : comma + 1);
    if (piece.empty()) continue;
    const int position = AtoiText(piece);
    for (int i = 0; i < root_->childCount(); ++i) {
      if (root_->child(i)->data(0, kPositionRole).toInt() == position) {
        SetCheck(root_->child(i), true);
        break;
      }
    }
  }
  UpdateState();
}

void CFileView::OnItemChanged(QTreeWidgetItem* item) {
  // Ignores checks set by the code itself, and any item that is not a channel under the root.
  if (marking_ || item == nullptr || item->parent() != root_) return;
  const int entry = binding_.Number();
  const bool ticked = item->checkState(0) == Qt::Checked;
  if (!binding_.Writable()) {
    SetCheck(item, !ticked);  // nothing bound: nothing is stored, so nothing shows
    return;
  }
  const int position = item->data(0, kPositionRole).toInt();
  // The binding's identity goes with each store call; a kEntryChanged result then undoes the tick
  // and asks the binding to reread.
  const EntryIdentity identity = binding_.Snapshot();
  StoreResult result = StoreResult::kUnchanged;
  if (ticked) {
    // A tick is refused before anything is written when program_no cannot take one more position.
    if (!ProgramNoTakes(config_.GetProgramNo(entry), position)) {
      SetCheck(item, false);
      SetNote(QStringLiteral("This ad already lists as many channels as program_no can hold; not saved."));
      return;
    }
    result = config_.AddProgramNo(entry, position, &identity, true);
  } else {
    result = config_.RemoveProgramNo(entry, position, &identity, true);
  }
  switch (result) {
    case StoreResult::kWritten:
      // After a save the binding takes the entry's identity as the file object now holds it.
      binding_.TakeSaved(config_.IdentityInLines(entry));
      SetNote({});
      break;
    case StoreResult::kUnchanged:
      SetNote({});  // already as shown: nothing to write
      break;
    case StoreResult::kSaveFailed:
      SetCheck(item, !ticked);  // not stored: not shown
      SetNote(kSaveFailedNote);
      break;
    case StoreResult::kEntryChanged:
      SetCheck(item, !ticked);
      SetNote(kEntryChangedNote);
      binding_.ReportChangedElsewhere();  // the ticks then show the file
      break;
  }
  // Refreshes the enabled state and the room line whatever the result was.
  UpdateState();
}

void CFileView::OnContextMenu(const QPoint& pos) {
  // A right click selects the item under the pointer; this pane enables only Load, and leaves the
  // other PRG commands to the catalogue pane.
  if (QTreeWidgetItem* item = tree_->itemAt(pos)) tree_->setCurrentItem(item);
  menu_.load->setEnabled(true);
  menu_.add->setEnabled(false);
  menu_.rename->setEnabled(false);
  menu_.remove->setEnabled(false);
  tree_->setFocus();
  menu_.menu->popup(tree_->viewport()->mapToGlobal(pos));
}

// Only an existing .txt file can be chosen, and a cancelled dialog changes nothing. The load is
// not quiet, so problems show in a box, except a missing file, which goes to the note.
void CFileView::Load() {
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("*.txt"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LoadChannelPane(dialog.selectedFiles().front());
}

}  // namespace plakor::ui
