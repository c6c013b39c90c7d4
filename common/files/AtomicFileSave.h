#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace files {

enum class SaveFault {
  kNone,
  kCreateFailed,  // no temporary file could be made beside the target
  kWriteFailed,   // writing, syncing or closing the temporary file failed
  kRenameFailed,  // the old file could not be replaced
  kNotWritable,   // the old file is one this process may not write: left as it is
  kIsLink,        // a program's own file found as a symbolic link: never followed
};

struct SaveOutcome {
  SaveFault fault = SaveFault::kNone;
  int error = 0;       // errno of the failing step
  std::string target;  // the file really written (the end of a symlink chain)

  bool Ok() const { return fault == SaveFault::kNone; }
  // One line naming the path and the system's reason.
  std::string Describe(const std::string& path) const;
};

// Replaces a file's contents as one step: writes a hidden temporary file
// (".NAME.save-XXXXXX") in the target's folder, syncs it, keeps the old
// file's owner group and permission bits where the process may set them and
// renames it over the old file. A rename needs only the folder's rights, so a
// file the process may not write is refused first (kNotWritable), as an
// in-place write would be. Where the old group cannot be kept, the new file
// gives its own group no more than the old file gave to others. A symlink is
// followed, so the link stays and its target gets the new contents. On any
// failure the temporary file is removed and the old file is left whole.
// A new file gets `newFileMode`, narrowed by the umask.
SaveOutcome SaveFileAtomically(const std::string& path, std::string_view bytes,
                               mode_t newFileMode = 0666);

// The file a save of `path` writes: `path` itself, or the end of its symlink
// chain (relative links resolved against the link's folder).
std::string ResolveSaveTarget(const std::string& path);

// Removes temporary files a save of `path` left behind when the process was
// killed mid-save (only names of the save's own pattern, in the target's
// folder). Call it at start, once no other instance can be saving. Returns
// how many were removed.
int RemoveStaleSaveFiles(const std::string& path);

// Whether `name` (a bare file name) is a temporary file of a save of `fileName`.
bool IsSaveTempName(std::string_view name, std::string_view fileName);

// A fresh name of that pattern (".NAME.save-XXXXXX") for a save of `fileName`.
std::string SaveTempName(std::string_view fileName);

// The one wording for a program's own file found as a symbolic link.
std::string LinkRefusedText(const std::string& path);

}  // namespace files
