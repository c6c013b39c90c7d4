#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "files/UniqueFd.h"

namespace files {

// Keeps a second instance of one program off a data folder: an exclusive
// flock on the hidden file ".PROGRAM.lock" in the folder, held while the
// object lives (the kernel drops it when the process ends, even on kill -9).
// Each program has its own lock file, so a plakor and a tidewell may share a
// folder. The lock file itself stays; removing it would race a new instance.
class DataFolderLock {
 public:
  enum class State {
    kHeld,       // this process holds the folder
    kBusy,       // another process holds it
    kNoLock,     // the lock file could not be made (e.g. a read-only folder)
  };

  DataFolderLock(const std::string& folder, const std::string& program);

  State GetState() const { return state_; }
  // For the operator: why the program stops (kBusy) or goes on unguarded
  // (kNoLock); empty while held.
  std::string Describe() const;

 private:
  std::string folder_;
  std::string program_;
  std::string lockPath_;
  UniqueFd fd_;
  State state_ = State::kNoLock;
  int error_ = 0;
};

// What every mode of a program does at start: takes the folder of
// `dataFile` for `program`, says on `err` why the lock is not held, and,
// once the folder is ours, removes what killed saves of `dataFile` left.
// Empty when another instance holds the folder (the caller exits 1); a
// folder that cannot hold a lock file is used unguarded.
std::optional<DataFolderLock> ClaimDataFolder(const std::string& dataFile,
                                              const std::string& program, std::FILE* err);

}  // namespace files
