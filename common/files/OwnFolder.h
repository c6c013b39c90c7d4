#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/files/AtomicFileSave.h"
#include "common/files/BoundedFileReader.h"
#include "common/files/UniqueFd.h"

namespace files {

// The data folder as a program sees its own hidden files there (what it last
// sent, its locks): opened once, every file reached from that descriptor by
// a bare name and never through a symbolic link. Whoever may write the folder
// may plant a link there; a program that runs with more rights must not write
// its target. A link found is refused and named (LinkRefusedText); the
// operator's own files (the catalogue, the pictures) do not go through here.
class OwnFolder {
 public:
  explicit OwnFolder(const std::string& folder);

  bool Valid() const { return fd_.Valid(); }
  int Error() const { return error_; }  // errno of the folder's open when not Valid
  int Fd() const { return fd_.Get(); }
  const std::string& Path() const { return path_; }
  // The folder joined with `name`, for messages.
  std::string PathOf(std::string_view name) const;

  // Replaces `name` as one step: a temporary file made in the folder
  // (O_EXCL, O_NOFOLLOW), synced and renamed over the old one with renameat,
  // which replaces a link rather than its target. A link found beforehand is
  // refused (kIsLink) and left as it is. A new file gets `mode`, narrowed by
  // the umask; a failed save leaves the old file whole.
  SaveOutcome Save(std::string_view name, std::string_view bytes, mode_t mode = 0644) const;

  // Reads the whole regular file `name` of at most `maxBytes` (kIsLink for
  // a link, without opening its target).
  ReadOutcome Read(std::string_view name, std::size_t maxBytes, std::string& out) const;

 private:
  std::string path_;
  UniqueFd fd_;
  int error_ = 0;
};

// "dir/.name" as the folder and the bare name an OwnFolder takes ("." for a
// bare name).
struct FolderAndName {
  std::string folder;
  std::string name;
};
FolderAndName SplitFolderAndName(const std::string& path);

}  // namespace files
