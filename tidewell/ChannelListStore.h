#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tidewell/ChannelListFile.h"

namespace tidewell {

// Saves the channel table to its file, keeping what a save would lose: the
// lines the last read did not take are written back in place, and after a
// load that did not read the whole file the first save first keeps the file
// as it was in PATH.bak. A save is a compare-and-swap: it goes ahead only
// while the file still holds what it held when the table was taken from it.
class ChannelListStore {
 public:
  explicit ChannelListStore(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  std::string BackupPath() const { return path_ + ".bak"; }

  // The file on disk was not wholly read: keep it before the next save.
  void BackupBeforeNextSave() { backupDue_ = true; }
  // The file was read whole again: nothing more to keep.
  void FileReadWhole() { backupDue_ = false; }
  bool BackupDue() const { return backupDue_; }

  // The table now holds what the file holds: a whole read, the good records
  // of a partial one (the operator's choice), or no file yet. `kept` are the
  // lines of the file no record was taken from; every save writes them back.
  // The file is looked at now, as what the operator saw.
  void TableIsFile(std::vector<KeptLine> kept) {
    kept_ = std::move(kept);
    refusal_.clear();
    seen_ = LookAtFile();
  }
  // The file was not wholly read and the table is not what it holds: a save
  // would lose the file's lines, so none is made until the table is read
  // from the file again. `why` says so to the operator.
  void TableIsNotFile(std::string why) { refusal_ = std::move(why); }
  // Empty when the table may be saved; else why not.
  const std::string& SaveRefusal() const { return refusal_; }
  const std::vector<KeptLine>& KeptLines() const { return kept_; }

  enum class Outcome {
    kSaved,
    kBackedUpAndSaved,  // PATH.bak now holds the file as it was
    kBackupFailed,      // not saved: the old file could not be kept
    kSaveFailed,        // the old file is as it was
    kRefused,           // the table is not the file (SaveRefusal): nothing written
    kChangedMeanwhile,  // someone changed the file since it was read: nothing written
  };
  Outcome Save(const ChannelList& list);
  // What the operator is told of a save, one wording for the window and the
  // console; empty for kSaved. `shownPath` and `shownBackup` as the reader
  // shows file names.
  std::string OutcomeText(Outcome outcome, const std::string& shownPath, const std::string& shownBackup) const;

 private:
  // What the file holds: nothing, these bytes, or something that cannot be read.
  struct FileState {
    enum class Kind { kAbsent, kBytes, kUnreadable } kind = Kind::kAbsent;
    std::string bytes;
    bool operator==(const FileState&) const = default;
  };
  FileState LookAtFile() const;

  std::string path_;
  std::optional<FileState> seen_;  // none until the table is first taken from the file
  bool backupDue_ = false;
  std::vector<KeptLine> kept_;
  std::string refusal_;
};

}  // namespace tidewell
