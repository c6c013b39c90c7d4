/*
 * A modal open dialog that lists one folder at a time through ListPictureFolder with the chosen
 * type's extension, and shows each name decoded. ShowFolder rebuilds listed_ and the list rows
 * together, and each row carries its index into listed_. accept() turns the typed name into bytes
 * with PathOfShown and may try adding ".jpg". It then enters a folder, reports a missing file, or
 * stores an existing file in selected_.
 */
#include "plakor/ui/editor/PictureOpenDialog.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <array>
#include <filesystem>
#include <string_view>

#include "common/ui/uikit/BoxText.h"
#include "plakor/ui/editor/EditorText.h"

namespace plakor::ui {
namespace {

struct PictureFilter {
  const char* label;
  std::string_view extension;
};
// The combo box rows are added in this order, so a row index in Extension() picks its filter.
constexpr std::array<PictureFilter, 3> kFilters = {
    {{"JPG(*.jpg)", ".jpg"}, {"GIF(*.gif)", ".gif"}, {"BMP(*.bmp)", ".bmp"}}};
constexpr std::string_view kDefaultExtension = ".jpg";  // added to a typed name without one
// Each list row stores its position in listed_ under this role. Clicks and activations look the
// entry up by that position.
constexpr int kIndexRole = Qt::UserRole;

enum class PathKind { kMissing, kFolder, kFile };

// stat follows symbolic links, so a link to a folder counts as a folder. Any stat failure,
// including refused access, reads as missing.
PathKind KindOf(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return PathKind::kMissing;
  return S_ISDIR(facts.st_mode) ? PathKind::kFolder : PathKind::kFile;
}

}  // namespace

PictureOpenDialog::PictureOpenDialog(const std::string& folder, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Open"));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Look in:"), this));
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("folderLabel"));
  folderLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(folderLabel_, 1);
  // Not auto-default, so Enter in the name field goes to the Open button and not up a level.
  auto* up = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
  up->setObjectName(QStringLiteral("upButton"));
  up->setToolTip(QStringLiteral("Up one level"));
  up->setAutoDefault(false);
  top->addWidget(up);
  layout->addLayout(top);

  fileList_ = new QListWidget(this);
  fileList_->setObjectName(QStringLiteral("fileList"));
  layout->addWidget(fileList_, 1);

  auto* bottom = new QGridLayout;
  bottom->addWidget(new QLabel(QStringLiteral("File name:"), this), 0, 0);
  nameField_ = new QLineEdit(this);
  nameField_->setObjectName(QStringLiteral("fileNameEdit"));
  bottom->addWidget(nameField_, 0, 1);
  bottom->addWidget(new QLabel(QStringLiteral("Files of type:"), this), 1, 0);
  typeList_ = new QComboBox(this);
  typeList_->setObjectName(QStringLiteral("fileTypeList"));
  for (const PictureFilter& filter : kFilters) typeList_->addItem(QString::fromLatin1(filter.label));
  bottom->addWidget(typeList_, 1, 1);
  layout->addLayout(bottom);

  noteLabel_ = new QLabel(this);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  noteLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
  noteLabel_->setWordWrap(true);
  noteLabel_->hide();
  layout->addWidget(noteLabel_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &PictureOpenDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PictureOpenDialog::reject);
  connect(up, &QPushButton::clicked, this, [this] { ShowFolder(ParentFolder(folder_)); });
  connect(typeList_, &QComboBox::currentIndexChanged, this, [this] { ShowFolder(folder_); });
  connect(fileList_, &QListWidget::itemActivated, this, &PictureOpenDialog::OnItemActivated);
  // Picking a file copies its shown name into the field. Picking a folder leaves the typed text
  // alone.
  connect(fileList_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item == nullptr) return;
    const FolderItem& entry = listed_.at(item->data(kIndexRole).toUInt());
    if (!entry.isFolder) nameField_->setText(item->text());
  });
  resize(560, 380);
  // Absolute: the path picked is stored, and a relative one would be read
  // from the data folder instead.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  // If absolute() fails, the folder is used as given. Trailing slashes are then dropped but a lone
  // "/" is kept, e.g. "/data/pics/" becomes "/data/pics".
  std::string start = error ? folder : absolute.lexically_normal().string();
  while (start.size() > 1 && start.back() == '/') start.pop_back();
  ShowFolder(start);
  nameField_->setFocus();
}

std::string PictureOpenDialog::Extension() const {
  return std::string(kFilters.at(static_cast<std::size_t>(std::max(typeList_->currentIndex(), 0))).extension);
}

void PictureOpenDialog::ShowFolder(const std::string& folder) {
  FolderRead read = ListPictureFolder(folder, Extension());
  // The note is set from read.error on every call, so a successful read hides the previous note.
  noteLabel_->setText(uikit::FromUtf8OrGbk(read.error));
  noteLabel_->setVisible(!read.Ok());
  // A failed read keeps the folder already listed. Only the first call, with folder_ still empty,
  // adopts the folder despite the error.
  if (!read.Ok() && !folder_.empty()) return;  // stays on the folder listed
  folder_ = folder;
  listed_ = std::move(read.items);
  folderLabel_->setText(DecodeFileName(folder_));
  fileList_->clear();
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    auto* item = new QListWidgetItem(listed_[i].isFolder ? folderIcon : fileIcon, DecodeFileName(listed_[i].name),
                                     fileList_);
    item->setData(kIndexRole, static_cast<uint>(i));
  }
}

void PictureOpenDialog::OnItemActivated(QListWidgetItem* item) {
  const FolderItem& entry = listed_.at(item->data(kIndexRole).toUInt());
  if (entry.isFolder) {
    // The name is cleared after entering a folder, so a file name typed for the old folder is not
    // accepted in the new one.
    ShowFolder(JoinFolder(folder_, entry.name));
    nameField_->clear();
    return;
  }
  nameField_->setText(item->text());
  accept();
}

std::optional<std::string> PictureOpenDialog::PathOfShown(const QString& typed) const {
  // A leading slash starts from the root and anything else from the folder listed. "." parts are
  // skipped and ".." goes up, e.g. "../a.jpg" in "/data/pics" builds "/data" and then
  // "/data/a.jpg".
  std::string path = typed.startsWith(QLatin1Char('/')) ? std::string("/") : folder_;
  for (const QString& part : typed.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      path = ParentFolder(path);
      continue;
    }
    std::optional<std::string> name;
    // The bytes of the entry shown under this name, whatever its encoding.
    for (const FolderItem& item : ReadFolderNames(path).items) {
      if (DecodeFileName(item.name) == part) {
        name = item.name;
        break;
      }
    }
    // A part not listed in its folder is encoded in the file system's encoding. If that encoding
    // cannot hold it, the whole path fails.
    if (!name) name = EncodeFileName(part);
    if (!name) return std::nullopt;
    path = JoinFolder(path, *name);
  }
  return path;
}

void PictureOpenDialog::accept() {
  const QString typed = nameField_->text();
  if (typed.isEmpty()) return;
  // A line break is refused up front with the same note as a name that cannot be encoded.
  std::optional<std::string> path = HoldsLineBreak(typed) ? std::nullopt : PathOfShown(typed);
  if (!path) {
    noteLabel_->setText(typed + QStringLiteral(": this name cannot be a file name here."));
    noteLabel_->show();
    return;
  }
  // ".jpg" is tried only when nothing exists under the name and its last part has no dot. The
  // extended path is used only if something exists there, e.g. a missing "logo" with "logo.jpg"
  // present opens "logo.jpg".
  if (KindOf(*path) == PathKind::kMissing && !typed.section(QLatin1Char('/'), -1).contains(QLatin1Char('.'))) {
    if (auto withExtension = PathOfShown(typed + QString::fromLatin1(kDefaultExtension.data(),
                                                                         static_cast<int>(kDefaultExtension.size())))) {
      if (KindOf(*withExtension) != PathKind::kMissing) path = withExtension;
    }
  }
  // A folder is entered rather than accepted. Only an existing non-folder path is stored and
  // closes the dialog.
  switch (KindOf(*path)) {
    case PathKind::kFolder:
      ShowFolder(*path);
      nameField_->clear();
      return;
    case PathKind::kMissing:
      noteLabel_->setText(typed + QStringLiteral(": file not found. Check the file name."));
      noteLabel_->show();
      return;
    case PathKind::kFile:
      selected_ = *path;
      QDialog::accept();
      return;
  }
}

}  // namespace plakor::ui
