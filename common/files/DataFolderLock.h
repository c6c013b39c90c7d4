#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

#include "common/files/UniqueFd.h"

namespace files {

// Who may work on a data folder at once, per program: one sender (the
// process that puts the folder's stream on the air) and one editor (the
// window that saves its files). Each role is an exclusive flock on a hidden
// file in the folder, held while the object lives (the kernel drops it when
// the process ends, even on kill -9): ".PROGRAM.lock" for the sender,
// ".PROGRAM.editor.lock" for the editor. Each program has its own files, so
// a plakor and a tidewell may share a folder. The files stay; removing them
// would race a new instance.
//
// The guard never turns off. Every holder also takes a shared flock on the
// folder itself (its descriptor, opened once; the lock file is reached from
// it by name, never through a link). Where the lock file cannot be used (a
// link, a folder, another user's unreadable file, a read-only folder) the
// role is taken as an exclusive flock on the folder instead, which keeps
// out every other holder, of either program, until it ends.
class DataFolderLock {
 public:
  enum class Role { kSender, kEditor };
  enum class State {
    kHeld,    // this process holds the role
    kBusy,    // another process holds it (or the whole folder)
    kNoLock,  // neither the lock file nor the folder can be locked
  };

  DataFolderLock(const std::string& folder, const std::string& program, Role role = Role::kSender);

  State GetState() const { return state_; }
  // For the operator: why the program stops (kBusy, kNoLock); empty while held.
  std::string Describe() const;
  // Held as the whole folder because the lock file could not be used: why,
  // for a warning; empty otherwise.
  std::string FallbackNote() const;
  // The process that holds the role (kBusy), as the kernel's lock table
  // names it; nullopt when it cannot be told.
  std::optional<pid_t> HolderProcess() const;
  // Whether `folder` (as named now: a link may point elsewhere since) is
  // the folder this lock was taken on.
  bool Covers(const std::string& folder) const;

 private:
  void LockWholeFolder();

  std::string folder_;
  std::string program_;
  Role role_;
  std::string lockPath_;
  UniqueFd folderFd_;
  UniqueFd fd_;
  State state_ = State::kNoLock;
  int error_ = 0;
  int fileError_ = 0;        // why the lock file is not used (0: it is)
  bool wholeFolder_ = false;  // held, or kept out, through the folder's own lock
};

// What a sending mode does at start: takes the sender role on the folder of
// `dataFile` for `program` and says on `err` why it is not held; when no
// editor is at work, removes what killed saves of `dataFile` left. Empty
// when another sender holds the folder or no lock can be taken at all (the
// caller exits 1): a sender never runs unguarded.
std::optional<DataFolderLock> ClaimDataFolder(const std::string& dataFile,
                                              const std::string& program, std::FILE* err);

// A data folder named through a link that now points elsewhere (a release
// switch), or removed and made anew: moves the sender role `held` to the
// folder of `dataFile` as named now, the new one taken before the old one is
// let go. False, said on `err`, when the new folder cannot be held (another
// sender has it): the caller keeps what it sends from the folder it holds.
bool MoveWithDataFolder(DataFolderLock& held, const std::string& dataFile,
                        const std::string& program, std::FILE* err);

// What a window holds: always the editor role; the sender role too unless
// another process sends the folder's stream, which the window then leaves
// to it.
struct EditorClaim {
  DataFolderLock editor;
  std::optional<DataFolderLock> sender;  // empty: another process sends
  std::optional<pid_t> senderProcess;    // that process, when it named itself

  bool EditsOnly() const { return !sender.has_value(); }
};

// The window's start: takes the editor role on the folder of `dataFile`
// (empty, with the reason on `err`, when another window edits it; the
// caller exits 1), removes what killed saves left, then takes the sender
// role when it is free.
std::optional<EditorClaim> ClaimDataFolderForEditing(const std::string& dataFile,
                                                     const std::string& program, std::FILE* err);

// The window's note when it only edits: "editing; the stream is sent by
// process N" (or "by another process" when N is not known).
std::string EditingOnlyText(std::optional<pid_t> senderProcess);

}  // namespace files
