#pragma once

#include <string>

#include "tidewell/ChannelListFile.h"

namespace tidewell {

// Saves the channel table to its file, keeping what a save would lose: after
// a load that did not read the whole file, the first save first keeps the
// file as it was in PATH.bak, so lines that were not read are never lost.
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

  enum class Outcome {
    kSaved,
    kBackedUpAndSaved,  // PATH.bak now holds the file as it was
    kBackupFailed,      // not saved: the old file could not be kept
    kSaveFailed,        // the old file is as it was
  };
  Outcome Save(const ChannelList& list);

 private:
  std::string path_;
  bool backupDue_ = false;
};

}  // namespace tidewell
