#pragma once

// CPlakorView: the ad editor, the form that edits one ad of adv_config.ini.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "plakor/config/AdCatalogue.h"
#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdFieldRules.h"

class CPicturePreview;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plakor::ui {

class EntryCatalogue;

// The ad editor form: shows one ad entry (picture, path, position,
// duration, two text lines, STB type) and writes every change the operator
// makes into that entry's keys, advancing ad_version: texts, path and type
// as they are changed, numbers when their field is left or Enter pressed.
// Nothing else writes: showing, following the file and refusals store
// nothing.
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
  // What the bound entry held when it was bound or last written by us;
  // every write checks that [pic-N] still holds it.
  const EntryIdentity& BoundIdentity() const { return identity_; }
  // For the catalogue's Add: the editor waits for the new picture. The
  // previous binding comes back with RestoreBinding when nothing is added.
  void BeginAdding(int adType);
  void RestoreBinding(int entry, const EntryIdentity& identity);
  // The bound entry was renamed in the tree.
  void SetBoundName(const std::string& name);
  // Another pane of this window just saved the bound entry: what it saved
  // is what the form now stands on.
  void TakeKeysJustSaved();

  // Binds entry n and fills the form and the preview from the file. Writes
  // nothing: a key the file lacks is shown as its default until the
  // operator changes it.
  void ShowEntry(int n);
  // After the file changed: the bound entry is now `entry` (its number may
  // have moved). When its lines are those the form stands on (our own save)
  // nothing changes; otherwise the file wins: every field, the one being
  // typed in too, shows the file, and a note says what changed. Writes
  // nothing. Unbinds, with a note, when the entry is gone (nullptr).
  void FollowBoundEntry(const CatalogueEntry* entry);
  // Binds nothing and empties the fields and the preview.
  void Unbind();
  // False while the catalogue could not be read: nothing may be written.
  void SetWritable(bool writable);
  // Shows a note in the form (the catalogue's words for a refused change).
  void ShowNote(const QString& note) { SetNote(note); }
  // The size line of the picture shown ("12,345 bytes, 320 x 240, 5 sections")
  // or "No ad is selected."
  QString Info() const;
  // The Open button: asks for a picture; with an entry bound it becomes
  // that entry's picture, otherwise a new entry of the pending ad type.
  void OpenPicture();

  // The visible note of the last refused or failed change; empty when none.
  QString Note() const;

 Q_SIGNALS:
  // The preview was asked to show this file (resolved path).
  void pictureShown(const QString& path);
  // The bound entry changed (bound, unbound, or writable no more).
  void bindingChanged();

 private:
  void BuildControls();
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
  QString dataFolder_;
  EntryCatalogue* catalogue_ = nullptr;
  int boundEntry_ = kNoEntry;
  EntryIdentity identity_;
  bool writable_ = true;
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
  QLabel* infoLabel_ = nullptr;
  QString pictureInfo_;
  std::string openFolder_;  // where the Open dialog was left
};

}  // namespace plakor::ui
