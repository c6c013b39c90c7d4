#include "tidewell/ChannelListStore.h"

#include <sys/stat.h>

namespace tidewell {

ChannelListStore::Outcome ChannelListStore::Save(const ChannelList& list) {
  if (!refusal_.empty()) return Outcome::kRefused;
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
  return backedUp ? Outcome::kBackedUpAndSaved : Outcome::kSaved;
}

}  // namespace tidewell
