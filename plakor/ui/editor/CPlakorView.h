#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "config/AdConfigFile.h"

class CPicturePreview;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plakor::ui {

class EntryCatalogue;

// The ad editor form: shows one ad entry (picture, path, position,
// duration, two text lines, STB type) and writes every change the operator
// makes straight into that entry's keys, advancing ad_version.
class CPlakorView : public QWidget {
  Q_OBJECT

 public:
  // Bound-entry values besides an ad number.
  static constexpr int kNoEntry = 0;
  static constexpr int kAddingEntry = -1;  // after the catalogue's Add

  // `dataFolder` resolves relative picture paths, as the engine does.
  CPlakorView(AdConfigFile& config, QString dataFolder, QWidget* parent = nullptr);

  // The catalogue that Open adds entries to or relabels; none: Open only
  // shows the picture.
  void SetCatalogue(EntryCatalogue* catalogue) { catalogue_ = catalogue; }

  int BoundEntry() const { return boundEntry_; }
  void SetBoundEntry(int entry) { boundEntry_ = entry; }
  void SetPendingAdType(int adType) { pendingAdType_ = adType; }

  // Binds entry n and fills the form and the preview from the file. Keys
  // whose stored text differs from what is shown (a missing position,
  // duration or text) are stored, with one version bump, in one save.
  void ShowEntry(int n);
  // Binds nothing and empties the fields and the preview.
  void Unbind();
  // The Open button: asks for a picture; with an entry bound it becomes
  // that entry's picture, otherwise a new entry of the pending ad type.
  void OpenPicture();

  // The visible note of the last refused or failed change; empty when none.
  QString Note() const;

 Q_SIGNALS:
  // The preview was asked to show this file (resolved path).
  void pictureShown(const QString& path);

 private:
  void BuildControls();
  void ShowPicture(const std::string& path);
  // Stores the edits of the bound entry with the version bump; false and a
  // note when nothing is bound or the save failed.
  bool StoreForBound(std::vector<KeyEdit> edits);
  void OnNumberEdited(QLineEdit* field, std::string_view key);
  void OnTextEdited(QLineEdit* field, std::string_view key, const QString& label);
  void OnPathEdited();
  void OnStbTypePicked(int index);
  void SetNote(const QString& note);
  std::string ResolvePath(const std::string& path) const;

  AdConfigFile& config_;
  QString dataFolder_;
  EntryCatalogue* catalogue_ = nullptr;
  int boundEntry_ = kNoEntry;
  int pendingAdType_ = 0;

  CPicturePreview* preview_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QLineEdit* pathField_ = nullptr;
  QLineEdit* posXField_ = nullptr;
  QLineEdit* posYField_ = nullptr;
  QLineEdit* durationField_ = nullptr;
  QLineEdit* text1Field_ = nullptr;
  QLineEdit* text2Field_ = nullptr;
  QComboBox* stbTypeList_ = nullptr;
  QLabel* noteLabel_ = nullptr;
};

}  // namespace plakor::ui
