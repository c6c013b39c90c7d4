#include "plakor/ui/channels/CFileView.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>

#include "config/IniText.h"
#include "config/FileBytes.h"
#include "plakor/ui/channels/ChannelPaneReader.h"
#include "plakor/ui/editor/EditorText.h"
#include "uikit/BoxText.h"
#include "plakor/ui/editor/CPlakorView.h"

namespace plakor::ui {
namespace {

constexpr int kPositionRole = Qt::UserRole;
const QString kTitle = QStringLiteral("Plakor");

QString MessageText(const ChannelPaneMessage& message, const QString& path) {
  using Kind = ChannelPaneMessage::Kind;
  switch (message.kind) {
    case Kind::kEmptyFile:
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
  return {};
}

}  // namespace

CFileView::CFileView(AdConfigFile& config, const QString& dataFolder, QWidget* parent)
    : QWidget(parent), config_(config) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("channelTree"));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(tree_);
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
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
  connect(tree_, &QWidget::customContextMenuRequested, this, &CFileView::OnContextMenu);

  LoadChannelPane(dataFolder + QLatin1Char('/') + QLatin1String(kChannelListName));
  root_->setExpanded(true);
}

void CFileView::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, this);
  box.exec();
}

void CFileView::LoadChannelPane(const QString& path) {
  std::string bytes;
  // A file that cannot be read adds nothing and says nothing.
  if (!ReadFileBytes(QFile::encodeName(path).toStdString(), bytes)) return;
  const ChannelPaneRead read = ReadChannelPane(bytes);
  {
    const QSignalBlocker quiet(tree_);
    // Positions start at 0 for every list, so the old items must go.
    qDeleteAll(root_->takeChildren());
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (std::size_t position = 0; position < read.names.size(); ++position) {
      auto* item = new QTreeWidgetItem(root_, {uikit::FromGbk(read.names[position])});
      item->setIcon(0, icon);
      item->setData(0, kPositionRole, static_cast<int>(position));
      item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
      item->setCheckState(0, Qt::Unchecked);
    }
  }
  root_->setExpanded(true);
  for (const ChannelPaneMessage& message : read.messages) ShowMessage(MessageText(message, path));
}

void CFileView::SetCheck(QTreeWidgetItem* item, bool checked) {
  const bool was = marking_;
  marking_ = true;
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  marking_ = was;
}

void CFileView::MarkEntryChannels(std::string_view programNo) {
  for (int i = 0; i < root_->childCount(); ++i) SetCheck(root_->child(i), false);
  while (!programNo.empty()) {
    const auto comma = programNo.find(',');
    const std::string_view piece = programNo.substr(0, comma);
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
}

void CFileView::OnItemChanged(QTreeWidgetItem* item) {
  if (marking_ || item == nullptr || item->parent() != root_ || editor_ == nullptr) return;
  const int entry = editor_->BoundEntry();
  const int position = item->data(0, kPositionRole).toInt();
  const bool ticked = item->checkState(0) == Qt::Checked;
  ProgramNoResult result = ProgramNoResult::kUnchanged;
  if (ticked) {
    if (entry > 0) {
      // program_no has room for this many characters; refuse rather than
      // store a list the readers cut short.
      const std::size_t grown = config_.GetProgramNo(entry).size() + 1 + std::to_string(position).size();
      if (grown > kMaxProgramNoChars) {
        SetCheck(item, false);
        ShowMessage(QStringLiteral("This ad already lists as many channels as program_no can hold; not saved."));
        return;
      }
    }
    result = config_.AddProgramNo(entry, position);
  } else {
    result = config_.RemoveProgramNo(entry, position);
  }
  const bool bumped = config_.BumpAdVersion();
  if (result == ProgramNoResult::kSaveFailed || !bumped) {
    ShowMessage(kSaveFailedNote);
  }
}

void CFileView::OnContextMenu(const QPoint& pos) {
  if (QTreeWidgetItem* item = tree_->itemAt(pos)) tree_->setCurrentItem(item);
  menu_.load->setEnabled(true);
  menu_.add->setEnabled(false);
  menu_.rename->setEnabled(false);
  menu_.remove->setEnabled(false);
  tree_->setFocus();
  menu_.menu->popup(tree_->viewport()->mapToGlobal(pos));
}

void CFileView::Load() {
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("*.txt"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LoadChannelPane(dialog.selectedFiles().front());
  // The new list's positions mean something else; show the bound entry's.
  if (editor_ != nullptr && editor_->BoundEntry() > 0) {
    MarkEntryChannels(config_.GetProgramNo(editor_->BoundEntry()));
  }
}

}  // namespace plakor::ui
