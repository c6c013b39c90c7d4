/*
 * Loads and stores a sender's record of what it last put on the air: a small text file in its data
 * folder holding the version under its key, a hex content fingerprint and optionally a data file
 * version. Load reads through OwnFolder with a byte bound and parses the lines in a fixed order.
 * It tells a missing file, which is a plain empty result, apart from an unreadable or malformed
 * one, which carries a problem text. Store writes the same order back, so Load can read what Store
 * wrote.
 */
#include "common/files/SentRecord.h"

#include <cerrno>
#include <cinttypes>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "common/files/BoundedFileReader.h"
#include "common/files/OwnFolder.h"

namespace files {
namespace {

constexpr std::size_t kMaxRecordBytes = 256;  // two short lines
constexpr mode_t kRecordMode = 0644;

}  // namespace

SentRecord::SentRecord(const std::string& folder, SentRecordFormat format)
    : folder_(folder),
      fileName_(format.fileName),
      path_(folder.empty() || folder.ends_with('/') ? folder + std::string(format.fileName)
                                                    : folder + "/" + std::string(format.fileName)),
      versionKey_(format.versionKey) {}

SentRecord::Loaded SentRecord::Load() const {
  std::string text;
  // The sender's own file: a link planted in its place is not followed.
  const ReadOutcome read = OwnFolder(folder_).Read(fileName_, kMaxRecordBytes, text);
  if (!read.Ok()) {
    // Only a file that is not there (open failed with ENOENT) means no record yet; the empty
    // result has no content and absent kNone.
    if (read.fault == ReadFault::kOpenFailed && read.error == ENOENT) return {};
    return {std::nullopt, Absent::kUnreadable,
            read.fault == ReadFault::kIsLink ? LinkRefusedText(path_) : read.Describe(path_)};
  }
  int version = -1;
  std::uint64_t print = 0;
  std::string_view rest = text;
  const auto take = [&rest](std::string_view word) {
    if (!rest.starts_with(word)) return false;
    rest.remove_prefix(word.size());
    return true;
  };
  // Parses digits at the front of rest in the given base and consumes them; for hex no 0x prefix
  // is accepted, so "00000000000000ff" gives 255.
  const auto number = [&rest](auto& value, int base) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
    if (error != std::errc() || end == rest.data()) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return true;
  };
  // A version such as -1 or 32 parses but fails the range check, so the cast to uint8_t below
  // never truncates.
  if (!take(versionKey_) || !take("=") || !number(version, 10) || !take("\ncontent=") ||
      !number(print, 16) || version < 0 || version > kMaxVersion)
    return {std::nullopt, Absent::kMalformed,
            path_ + " is not a record of what was sent; remove it to send afresh"};
  SentContent content{static_cast<std::uint8_t>(version), print};
  // Older records have two lines only.
  int fileVersion = -1;
  // A third line that is missing or out of range leaves fileVersion empty instead of failing the
  // load; anything after it is ignored.
  if (take("\nfile_version=") && number(fileVersion, 10) && fileVersion >= 0 && fileVersion <= kMaxVersion)
    content.fileVersion = static_cast<std::uint8_t>(fileVersion);
  return {content, Absent::kNone, {}};
}

std::string SentRecord::UnknownText(const Loaded& loaded) {
  return loaded.problem + "; the version the boxes hold is unknown until then";
}

SaveOutcome SentRecord::Store(const SentContent& content) const {
  char print[32];
  // Pads to sixteen hex digits: print 255 becomes "00000000000000ff", which Load's base-16 parse
  // reads back as 255.
  std::snprintf(print, sizeof print, "%016" PRIx64, content.print);
  // int{} makes to_string write the number and not a character.
  std::string text = versionKey_ + "=" + std::to_string(int{content.version}) + "\ncontent=" + print + "\n";
  if (content.fileVersion) text += "file_version=" + std::to_string(int{*content.fileVersion}) + "\n";
  return OwnFolder(folder_).Save(fileName_, text, kRecordMode);
}

}  // namespace files
