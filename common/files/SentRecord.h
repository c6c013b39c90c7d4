#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/files/AtomicFileSave.h"

namespace files {

// What a sender put on the air last: the version the boxes saw and a
// fingerprint of the content that went out under it.
struct SentContent {
  std::uint8_t version = 0;
  std::uint64_t print = 0;
  // The data file's own version when this went out, where the sender's rule
  // needs it after a restart (whether the operator has moved it since).
  std::optional<std::uint8_t> fileVersion = std::nullopt;
  bool operator==(const SentContent&) const = default;
};

// Whether `now` would put changed content on the air under the version the
// boxes already hold for other content.
inline bool ChangedUnderSameVersion(const std::optional<SentContent>& last,
                                    const SentContent& now) {
  return last && last->version == now.version && last->print != now.print;
}

// How a sender names its record: the hidden file in its data folder and the
// key its version is written under ("ad_version" for the ads).
struct SentRecordFormat {
  std::string_view fileName;
  std::string_view versionKey;
};

// The record a sender keeps beside its data, so a restart never sends new
// content under a version already on the air. Two lines, "KEY=N" and
// "content=HEX", and "file_version=N" where it is kept, replaced as one step; read and written without following a
// link (see OwnFolder).
class SentRecord {
 public:
  // Both programs send 5 version bits.
  static constexpr int kMaxVersion = 31;

  SentRecord(const std::string& folder, SentRecordFormat format);

  const std::string& Path() const { return path_; }

  enum class Absent {
    kNone,        // no record yet
    kUnreadable,  // there but not readable
    kMalformed,   // not two lines of this format
  };
  struct Loaded {
    std::optional<SentContent> content;
    Absent absent = Absent::kNone;  // why there is no content
    std::string problem;            // kUnreadable, kMalformed: the path and what is wrong
    // A record is there but tells nothing: what the boxes hold is unknown.
    bool Unknown() const { return absent != Absent::kNone; }
  };
  Loaded Load() const;
  SaveOutcome Store(const SentContent& content) const;

  // Why a sender that has sent nothing yet refuses to start on a record it
  // cannot read: any version it picked might carry two contents.
  static std::string UnknownText(const Loaded& loaded);

 private:
  std::string folder_;
  std::string fileName_;
  std::string path_;
  std::string versionKey_;
};

}  // namespace files
