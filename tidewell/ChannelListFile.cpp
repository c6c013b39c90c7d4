/*
 * Loads and saves the channel list file. A load reads the whole file under a size bound, maps the
 * reader's faults to a LoadStatus, then parses the bytes; ReadFileIntoTable puts the result into
 * the ChannelTable only when the load succeeded and, by default, was whole. A save formats the
 * list with the kept lines and writes it through an atomic save, and KeepBackup copies the current
 * file to PATH.bak beforehand. The Describe functions turn a failed or partial load into text for
 * the operator.
 */
#include "tidewell/ChannelListFile.h"

#include <sys/types.h>

#include <cstring>

#include "common/files/AtomicFileSave.h"
#include "common/files/BoundedFileReader.h"
#include "tidewell/ChannelListFormatter.h"
#include "tidewell/ChannelListParser.h"
#include "common/files/OwnFolder.h"

namespace tidewell {
namespace {

constexpr mode_t kNewFileMode = 0644;  // readable by Plakor, which reads this file too

}  // namespace

SaveResult SaveChannelList(const std::string& path, const ChannelList& list,
                           std::span<const KeptLine> kept) {
  // Each atomic-save fault folds into one of three failures; kRenameFailed breaks out to the final
  // return, which also answers any fault value the switch does not name.
  switch (files::SaveFileAtomically(path, FormatChannelList(list, kept), kNewFileMode).fault) {
    case files::SaveFault::kNone:
      return SaveResult::kSaved;
    case files::SaveFault::kCreateFailed:
    case files::SaveFault::kNotWritable:  // no temporary file is made for it either
    case files::SaveFault::kIsLink:       // only a program's own files refuse links
      return SaveResult::kCreateFailed;
    case files::SaveFault::kWriteFailed:
      return SaveResult::kWriteFailed;
    case files::SaveFault::kRenameFailed:
      break;
  }
  return SaveResult::kRenameFailed;
}

ChannelListLoad ReadChannelListFile(const std::string& path, ChannelListRead& out,
                                    platform::LineSink& messages) {
  // Reset first, so a failed load leaves nothing from an earlier read in `out`.
  out = {};
  std::string bytes;
  // Read whole: never a file half rewritten by an editor at work.
  const files::ReadOutcome read = files::ReadWholeFileSteady(path, files::kMaxDataFileBytes, bytes);
  // A missing file is said by the caller; what is there but cannot be read
  // (a FIFO, a device, a huge file) is named here, as the other readers do.
  if (!read.Ok() && read.fault != files::ReadFault::kOpenFailed)
    messages.AddLine(read.Describe(path));
  // Every fault but kNone returns before parsing; kOpenFailed and the read errors carry errno,
  // which DescribeLoadFailure and NoFile use.
  switch (read.fault) {
    case files::ReadFault::kNone:
      break;
    case files::ReadFault::kOpenFailed:
      return {LoadStatus::kCannotOpen, 0, read.error};
    case files::ReadFault::kNotRegular:
      return {LoadStatus::kNotRegularFile, 0, 0};
    case files::ReadFault::kTooLarge:
      return {LoadStatus::kTooLarge, 0, 0};
    case files::ReadFault::kReadFailed:
    case files::ReadFault::kChanging:
    case files::ReadFault::kIsLink:
      return {LoadStatus::kReadFailed, 0, read.error};
  }
  // An empty file or a bad header fails the load even though the parser ran; only a header gives
  // kLoaded, with the parsed count and the partial flag taken from `out`.
  const ParseOutcome outcome = ParseChannelList(bytes, path, out, messages);
  switch (outcome.start) {
    case FileStart::kEmpty:
      return {LoadStatus::kEmptyFile, 0, 0};
    case FileStart::kBadHeader:
      return {LoadStatus::kBadHeader, 0, 0};
    case FileStart::kHeader:
      break;
  }
  return {LoadStatus::kLoaded, outcome.count, 0, out.Partial()};
}

bool ChannelListLoad::NoFile() const {
  // Only ENOENT counts: a file that exists but cannot be opened is not taken for a fresh install.
  return status == LoadStatus::kCannotOpen && error == ENOENT;
}

std::string DescribePartialLoad(const std::string& path, const ChannelListRead& read,
                                const std::function<std::string(std::string_view)>& lineText) {
  // Example: 2 entries and 1 bad line give "PATH: 2 channels read, 1 bad line:".
  std::string text = path + ": " + std::to_string(read.entries.size()) + " channel" +
                     (read.entries.size() == 1 ? "" : "s") + " read, " +
                     std::to_string(read.badLines.size()) + " bad line" +
                     (read.badLines.size() == 1 ? "" : "s") + ":";
  for (const BadLine& bad : read.badLines) {
    text += "\n  line " + std::to_string(bad.line) + ": ";
    // An empty text marks the parser's missing-end record, which has no bytes of its own.
    text += bad.text.empty() ? std::string("(end of file)")
                             : (lineText ? lineText(bad.text) : bad.text);
    text += "  (" + bad.reason + ")";
  }
  return text;
}

bool KeepBackup(const std::string& path) {
  std::string bytes;
  if (!files::ReadWholeFile(path, files::kMaxDataFileBytes, bytes).Ok()) return false;
  // The copy is the program's own file: a link planted in its place is refused, not followed.
  const files::FolderAndName file = files::SplitFolderAndName(path);
  // The copy goes beside the file, in the same folder, with the same mode a new channel list file
  // gets.
  return files::OwnFolder(file.folder).Save(file.name + ".bak", bytes, kNewFileMode).Ok();
}

void ApplyRead(const ChannelListRead& read, ChannelTable& table, VersionAfterRead version) {
  // kFromFile takes the file's version along with everything else.
  if (version == VersionAfterRead::kFromFile) {
    table.ReplaceWith(read);
    return;
  }
  // The whole read goes in inside one Change, then the version on the air is put back over
  // whatever ApplyTo wrote.
  table.Change([&read](ChannelList& list) {
    const std::uint8_t onAir = list.version;
    read.ApplyTo(list);
    list.version = onAir;
  });
}

std::string DescribeLoadFailure(const std::string& path, const ChannelListLoad& load) {
  std::string reason;
  switch (load.status) {
    case LoadStatus::kLoaded:
      reason = "loaded";
      break;
    case LoadStatus::kCannotOpen:
    case LoadStatus::kReadFailed:
      reason = std::strerror(load.error);
      break;
    case LoadStatus::kNotRegularFile:
      reason = "not a regular file";
      break;
    case LoadStatus::kTooLarge:
      reason = "larger than " + std::to_string(files::kMaxDataFileBytes) + " bytes";
      break;
    case LoadStatus::kEmptyFile:
      reason = "the file is empty";
      break;
    case LoadStatus::kBadHeader:
      reason = "the first line is not \"IPTV multicast IP List\"";
      break;
  }
  return "cannot load " + path + ": " + reason;
}

ChannelListLoad ReadFileIntoTable(const std::string& path, ChannelTable& table,
                                  platform::LineSink& messages, ChannelListRead& read,
                                  VersionAfterRead version, PartialLoad partial) {
  ChannelListLoad load = ReadChannelListFile(path, read, messages);
  if (!load.Loaded()) return load;
  // A partial read under kKeepOnAir returns with applied false and the table untouched, while
  // `read` still holds the good records for the caller.
  if (load.partial && partial == PartialLoad::kKeepOnAir) return load;
  ApplyRead(read, table, version);
  load.applied = true;
  return load;
}

ChannelListLoad ReadFileIntoTable(const std::string& path, ChannelTable& table,
                                  platform::LineSink& messages, VersionAfterRead version) {
  ChannelListRead read;
  // Uses the default kKeepOnAir for partial reads; the read is dropped on return.
  return ReadFileIntoTable(path, table, messages, read, version);
}

}  // namespace tidewell
