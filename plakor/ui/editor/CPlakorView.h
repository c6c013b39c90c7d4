#pragma once

// CPlakorView: the ad editor, the form that edits one ad of adv_config.ini.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdFieldRules.h"
#include "plakor/ui/editor/EntryBinding.h"

class CPicturePreview;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plakor::ui {

// The ad editor form: shows one ad entry (picture, path, position,
// duration, two text lines, STB type) and writes every change the operator
// makes into that entry's keys, advancing ad_version: texts, path and type
// as they are changed, numbers when their field is left or Enter pressed.
// Nothing else writes: showing, following the file and refusals store
// nothing.
class CPlakorView : public QWidget {
  Q_OBJECT

 public:
  // `binding` is the entry the form shows and writes to; the form follows
  // it. `dataFolder` resolves relative picture paths, as the engine does.
  CPlakorView(AdConfigFile& config, EntryBinding& binding, QString dataFolder, QWidget* parent = nullptr);

  // The N of the bound [pic-N]; 0 when none, -1 while a new entry is added.
  int BoundEntry() const;
  // The size line of the picture shown ("12,345 bytes, 320 x 240, 5 sections")
  // or "No ad is selected."
  QString Info() const;
  // The Open button: asks for a picture; with an entry bound it becomes
  // that entry's picture, otherwise a new entry of the type being added.
  void OpenPicture();

  // The visible note of the last refused or failed change; empty when none.
  QString Note() const;

 Q_SIGNALS:
  // The preview was asked to show this file (resolved path).
  void pictureShown(const QString& path);

 private:
  void BuildControls();
  // What the form does when the binding changes.
  void OnBindingChanged(EntryBinding::Change change);
  // Fills the form and the preview from the file for the entry just bound.
  // Writes nothing: a key the file lacks is shown as its default until the
  // operator changes it.
  void ShowBoundEntry();
  // The entry moved or changed elsewhere: the file wins, every field (the
  // one being typed in too) shows it, and a note says what changed.
  void ShowFollowedEntry();
  // Empties the fields and the preview.
  void ClearForm();
  // The catalogue's Add: asks for the picture of a new entry of `adType`;
  // the entry bound before stays when none is added.
  void AddEntry(int adType);
  void ShowPicture(const std::string& path);
  // Stores the edits of the bound entry with the version bump; false and a
  // note when nothing is bound or the save failed.
  bool StoreForBound(std::vector<KeyEdit> edits);
  // A number field was left or Enter pressed in it: stores its value, or
  // refuses it with a note and shows the stored value again.
  void OnNumberFinished(QLineEdit* field, std::string_view key, NumberField kind, const QString& label);
  // Shows the stored value again after a refused or failed change.
  void RevertField(QLineEdit* field, std::string_view key);
  void FillFields(int n);
  void UpdateEnabled();
  void CheckPicture(const std::string& path);
  void OnStoreResult(StoreResult result);
  void OnTextEdited(QLineEdit* field, std::string_view key, const QString& label);
  void OnPathEdited();
  void OnStbTypePicked(int index);
  void SetNote(const QString& note);
  std::string ResolvePath(const std::string& path) const;

  AdConfigFile& config_;
  EntryBinding& binding_;
  QString dataFolder_;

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
  QLabel* infoLabel_ = nullptr;
  QString pictureInfo_;
  std::string openFolder_;  // where the Open dialog was left
};

}  // namespace plakor::ui
