#include "tidewell/ChannelListFile.h"

#include <sys/types.h>

#include <cstdio>

#include "files/AtomicFileSave.h"
#include "files/BoundedFileReader.h"
#include "tidewell/ChannelListFormatter.h"
#include "tidewell/ChannelListParser.h"

namespace tidewell {
namespace {

constexpr mode_t kNewFileMode = 0644;  // readable by Plakor, which reads this file too

}  // namespace

SaveResult SaveChannelList(const std::string& path, const ChannelList& list) {
  switch (files::SaveFileAtomically(path, FormatChannelList(list), kNewFileMode).fault) {
    case files::SaveFault::kNone:
      return SaveResult::kSaved;
    case files::SaveFault::kCreateFailed:
      return SaveResult::kCreateFailed;
    case files::SaveFault::kWriteFailed:
      return SaveResult::kWriteFailed;
    case files::SaveFault::kRenameFailed:
      break;
  }
  return SaveResult::kRenameFailed;
}

std::size_t LoadChannelList(const std::string& path, ChannelListRead& out, MessageSink& messages) {
  out = {};
  std::string bytes;
  const files::ReadOutcome read = files::ReadWholeFile(path, files::kMaxDataFileBytes, bytes);
  if (!read.Ok()) {
    // A missing file stays silent; a FIFO, a device or a huge file is named.
    if (read.fault != files::ReadFault::kOpenFailed) messages.ShowMessage(read.Describe(path));
    return 0;
  }
  std::size_t at = 0;
  auto next = [&bytes, &at]() -> int {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : EOF;
  };
  return RunChannelListParser(next, path, out, messages);
}

}  // namespace tidewell
