#include "tidewell/ChannelListStore.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/files/BoundedFileReader.h"

namespace tidewell {

ChannelListStore::FileState ChannelListStore::LookAtFile() const {
  FileState state;
  const files::ReadOutcome read = files::ReadWholeFile(path_, files::kMaxDataFileBytes, state.bytes);
  if (read.Ok()) {
    state.kind = FileState::Kind::kBytes;
  } else {
    state.bytes.clear();
    const bool absent = read.fault == files::ReadFault::kOpenFailed && read.error == ENOENT;
    state.kind = absent ? FileState::Kind::kAbsent : FileState::Kind::kUnreadable;
  }
  return state;
}

ChannelListStore::Outcome ChannelListStore::Save(const ChannelList& list) {
  if (!refusal_.empty()) return Outcome::kRefused;
  // A colleague's hand edit since the read is never written over.
  if (seen_ && LookAtFile() != *seen_) return Outcome::kChangedMeanwhile;
  bool backedUp = false;
  if (backupDue_) {
    struct stat info {};
    // A file that is gone meanwhile has nothing left to keep.
    if (::stat(path_.c_str(), &info) == 0) {
      if (!KeepBackup(path_)) return Outcome::kBackupFailed;
      backedUp = true;
    }
  }
  if (SaveChannelList(path_, list, kept_) != SaveResult::kSaved) return Outcome::kSaveFailed;
  backupDue_ = false;
  if (seen_) seen_ = LookAtFile();
  return backedUp ? Outcome::kBackedUpAndSaved : Outcome::kSaved;
}

}  // namespace tidewell
