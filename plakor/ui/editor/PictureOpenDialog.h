#pragma once

// PictureOpenDialog: the Open button's file dialog. It lists a folder by the
// file system's own bytes and shows each name decoded (UTF-8, else GBK), so
// pictures named in GBK are listed and opened by the names they really have.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "plakor/config/PictureFolder.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace plakor::ui {

class PictureOpenDialog : public QDialog {
  Q_OBJECT

 public:
  // `folder`: the bytes of the folder listed first.
  explicit PictureOpenDialog(const std::string& folder, QWidget* parent = nullptr);

  // The picked file's path as the file system's bytes (valid once accepted).
  const std::string& SelectedPath() const { return selected_; }
  // The folder listed last, to start there next time.
  const std::string& Folder() const { return folder_; }

  // Open: the name typed (or picked) names a folder to enter or an existing
  // file to accept; otherwise the dialog stays and says why.
  void accept() override;

 private:
  void ShowFolder(const std::string& folder);
  void OnItemActivated(QListWidgetItem* item);
  // The bytes of a path typed as shown: each part that names an entry
  // listed in its folder takes that entry's bytes.
  std::optional<std::string> PathOfShown(const QString& typed) const;
  std::string Extension() const;

  std::string folder_;
  std::vector<FolderItem> listed_;
  std::string selected_;
  QLabel* folderLabel_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QComboBox* typeList_ = nullptr;
  QLabel* noteLabel_ = nullptr;
};

}  // namespace plakor::ui
