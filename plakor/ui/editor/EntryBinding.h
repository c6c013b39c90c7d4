#pragma once

// EntryBinding: the ad entry the window's panes stand on.

#include <QObject>
#include <QString>
#include <string>

#include "plakor/config/AdCatalogue.h"
#include "plakor/config/AdConfigFile.h"
#include "plakor/config/BindingRules.h"

namespace plakor::ui {

// Which entry is bound, the snapshot of its [pic-N] lines the window read
// and showed (every write to the entry is checked against it), and whether
// it may be written. The catalogue, the editor and the channel pane watch
// it instead of calling each other; the rules live in BindingRules.
class EntryBinding : public QObject {
  Q_OBJECT

 public:
  // Number() besides an ad number.
  static constexpr int kNone = 0;
  static constexpr int kAdding = -1;  // waiting for the picture of a new entry

  enum class Change {
    kBound,     // another entry is bound: show it afresh
    kFollowed,  // the same ad, moved or changed elsewhere: LastFollow() says how
    kSaved,     // this window saved the entry: the snapshot is what it saved
    kUnbound,   // nothing is bound any more
    kRemoved,   // the entry was removed from the file by someone else
    kWritable,  // only what may be written changed
  };
  Q_ENUM(Change)

  explicit EntryBinding(QObject* parent = nullptr) : QObject(parent) {}

  int Number() const { return adding_ ? kAdding : snapshot_.number; }
  bool Bound() const { return Number() > 0; }
  const EntryIdentity& Snapshot() const { return snapshot_; }
  WriteBlock Block() const { return EntryWriteBlock(Number(), catalogueState_); }
  bool Writable() const { return Block() == WriteBlock::kNone; }
  bool CatalogueReadable() const { return catalogueState_ != CatalogueState::kUnreadable; }
  bool Adding() const { return adding_; }
  int AddingType() const { return addingType_; }
  // What the last kFollowed found.
  const EntryFollow& LastFollow() const { return lastFollow_; }

  // State, each announced by changed().
  void Bind(EntryIdentity snapshot);
  void Follow(EntryFollow follow);  // kSame announces nothing
  void TakeSaved(EntryIdentity saved);
  void Unbind();
  void SetCatalogueState(CatalogueState state);
  // A new entry of `adType` is being added; CancelAdding returns to the
  // entry bound before, a Bind ends it with the new one.
  void BeginAdding(int adType);
  void CancelAdding();

  // Requests to whichever pane owns the act.
  void ReportChangedElsewhere() { emit changedElsewhere(); }
  void AskForNewEntry(int adType) { emit newEntryWanted(adType); }
  void OfferNewEntry(const std::string& name, const std::string& path, int adType) {
    emit newEntryOffered(name, path, adType);
  }
  void RefuseNewEntry(const QString& why) { emit newEntryRefused(why); }

 Q_SIGNALS:
  void changed(plakor::ui::EntryBinding::Change change);
  // A write found the entry no longer as the snapshot holds it: the
  // catalogue reads the file again, and the binding follows.
  void changedElsewhere();
  // The catalogue's Add: the editor asks for the picture.
  void newEntryWanted(int adType);
  // The picture of a new entry: the catalogue adds and binds it.
  void newEntryOffered(const std::string& name, const std::string& path, int adType);
  void newEntryRefused(const QString& why);

 private:
  EntryIdentity snapshot_;
  CatalogueState catalogueState_ = CatalogueState::kMissing;
  bool adding_ = false;
  int addingType_ = 0;
  EntryFollow lastFollow_;
};

}  // namespace plakor::ui
