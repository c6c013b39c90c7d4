/*
 * Saves the channel list as a compare-and-swap on the file's bytes. LookAtFile reads the whole
 * file into a FileState, and seen_ holds the state taken when the table came from the file. Save
 * writes only while a fresh look still equals seen_: it checks for a refusal, then for a change,
 * makes a due backup, writes the list with the kept lines, and finally looks at the file again.
 * OutcomeText turns a Save result into the operator's message.
 */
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
    // Only a failed open with ENOENT counts as absent; any other failure is unreadable with empty
    // bytes, so a file that appears, vanishes or stops being readable differs from what was seen.
    const bool absent = read.fault == files::ReadFault::kOpenFailed && read.error == ENOENT;
    state.kind = absent ? FileState::Kind::kAbsent : FileState::Kind::kUnreadable;
  }
  return state;
}

std::string ChannelListStore::OutcomeText(Outcome outcome, const std::string& shownPath,
                                          const std::string& shownBackup) const {
  switch (outcome) {
    case Outcome::kSaved:
      break;
    case Outcome::kBackedUpAndSaved:
      return shownPath + " was not wholly read; the file as it was is kept as " + shownBackup + ".";
    case Outcome::kBackupFailed:
      return "Not saved: " + shownPath + " could not be kept as " + shownBackup +
             " first; the file keeps its previous contents.";
    case Outcome::kSaveFailed:
      return "Cannot save " + shownPath + "; the file keeps its previous contents.";
    case Outcome::kRefused:
      return "Not saved: " + SaveRefusal();
    case Outcome::kChangedMeanwhile:
      return "Not saved: " + shownPath +
             " was changed by someone else since it was read; the list now shows the file. Make the "
             "change again if it is still wanted.";
  }
  return {};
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
  // The backup stays due after a failed save, so the next try still keeps the old file first.
  backupDue_ = false;
  // Taking the file again after this process's own write keeps the next save from reading that
  // write as someone else's edit.
  if (seen_) seen_ = LookAtFile();
  return backedUp ? Outcome::kBackedUpAndSaved : Outcome::kSaved;
}

}  // namespace tidewell
