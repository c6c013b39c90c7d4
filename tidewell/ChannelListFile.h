#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <string>

#include "tidewell/ChannelListRead.h"
#include "tidewell/ChannelTable.h"
#include "common/files/ChannelListName.h"
#include "common/platform/LineSink.h"

namespace tidewell {

using files::kChannelListFileName;

enum class SaveResult {
  kSaved,
  kCreateFailed,  // no temporary file could be made in the folder
  kWriteFailed,   // writing or syncing the temporary file failed
  kRenameFailed,  // the old file could not be replaced
};

// Writes the channel list file: to a temporary file in the same folder,
// synced, then renamed over the old one, so a failure leaves the old file
// as it was.
// `kept` are the lines of the file the reader did not take, written back.
SaveResult SaveChannelList(const std::string& path, const ChannelList& list,
                           std::span<const KeptLine> kept = {});

// Why a channel list file could not be loaded. A file that could not be
// loaded must never replace the table on the air: an empty table would
// clear the boxes' channel lists.
enum class LoadStatus {
  kLoaded,          // read; a refused line may have ended the reading early
  kCannotOpen,      // missing or unreadable (`error` holds the reason)
  kNotRegularFile,  // a folder, FIFO, device...: never read
  kTooLarge,        // past the bound of a data file: never read
  kReadFailed,      // reading stopped on an error (`error` holds the reason)
  kEmptyFile,
  kBadHeader,
};

struct ChannelListLoad {
  LoadStatus status = LoadStatus::kLoaded;
  std::size_t count = 0;  // entries read
  int error = 0;          // errno for kCannotOpen and kReadFailed
  bool partial = false;   // loaded, but some records were not read (see ChannelListRead)
  bool applied = false;   // what was read went into the table

  bool Loaded() const { return status == LoadStatus::kLoaded; }
  // No file yet (a fresh install): nothing was lost by not reading it.
  bool NoFile() const;
};

// Reads the channel list file (opened read-only, without blocking, and
// only when it is a regular file) into `out`, reporting the reader's
// messages to `messages`. An empty file and a bad header are reported there
// too; a file that cannot be opened is not (the caller says why, with
// DescribeLoadFailure).
ChannelListLoad ReadChannelListFile(const std::string& path, ChannelListRead& out,
                                    platform::LineSink& messages);

// "cannot load PATH: REASON" for a load that failed.
std::string DescribeLoadFailure(const std::string& path, const ChannelListLoad& load);

// What ReadFileIntoTable does with a partial read.
enum class PartialLoad {
  kKeepOnAir,  // the table stays as it is (the headless program: no one to ask)
  kApply,      // the good records replace the table (the operator said so)
};

// "PATH: N bad lines, RESULT" and one line per bad line ("  line N: TEXT
// (REASON)"), for a partial read.
// `lineText` turns a line's bytes into the text shown (the window decodes
// GBK to UTF-8; by default the bytes as they are).
std::string DescribePartialLoad(
    const std::string& path, const ChannelListRead& read,
    const std::function<std::string(std::string_view)>& lineText = {});

// Copies the file at `path`, as it is, to PATH.bak (through a temporary
// file and a rename). Done before the first save over a file that was not
// wholly read. False when it could not be read or the copy not written.
bool KeepBackup(const std::string& path);

// The table version a read of the file leaves.
enum class VersionAfterRead {
  kFromFile,   // nothing on the air yet: the file's
  kKeepOnAir,  // a table on the air: the one on the air goes on (the file's
               // may be behind it, and the boxes must see a new version)
};

// Puts a read into the table as one change, with the version as said.
void ApplyRead(const ChannelListRead& read, ChannelTable& table, VersionAfterRead version);

// Start-up and every read again: reads the file and, only when it could be loaded
// (and wholly, unless `partial` says otherwise), puts what was read into the
// table as one change (which raises the update request). Otherwise the
// table, and what is on the air, stays as it was. `read` receives what was
// read.
ChannelListLoad ReadFileIntoTable(const std::string& path, ChannelTable& table,
                                  platform::LineSink& messages, ChannelListRead& read,
                                  VersionAfterRead version = VersionAfterRead::kFromFile,
                                  PartialLoad partial = PartialLoad::kKeepOnAir);
// The same, when what was read is not wanted.
ChannelListLoad ReadFileIntoTable(const std::string& path, ChannelTable& table,
                                  platform::LineSink& messages,
                                  VersionAfterRead version = VersionAfterRead::kFromFile);

}  // namespace tidewell
