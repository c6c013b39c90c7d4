#pragma once

// SentVersionKeeper: the version each build goes out under, kept across
// builds in this process and across restarts in the data folder's record.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "plakor/config/SentContentRecord.h"
#include "common/platform/LineSink.h"

namespace plakor {

// Picks the version a built content goes out under (VersionRule): changed
// ads never go out under the version on the air. Remembers what goes out,
// in this process and in the record in the folder; never writes the
// configuration file. It sees a content only through its print: whoever
// holds the sections stamps them with the version picked.
class SentVersionKeeper {
 public:
  // The print of the content as it goes out under `version` (the print
  // covers the version byte).
  using PrintUnder = std::function<std::uint64_t(std::uint8_t version)>;

  // `folder` holds the record (kSentRecordName).
  explicit SentVersionKeeper(std::string folder);

  // The version a content whose file says `fileVersion` goes out under;
  // none, and nothing picked, when the record cannot be read and this
  // process has sent nothing yet. Notices (a version stepped past the
  // file's, a record that cannot be kept) go to `status`. One caller at a time.
  std::optional<std::uint8_t> Pick(std::uint8_t fileVersion, const PrintUnder& printUnder,
                                   platform::LineSink& status);

  // The file's ad_version at the last pick; none before one. Any thread.
  std::optional<std::uint8_t> FileVersionAtLastPick() const;

 private:
  std::string folder_;
  std::optional<SentContent> lastRun_;
  std::optional<std::uint8_t> lastFileVersion_;  // the file's ad_version at the last pick
  bool recordFailureNamed_ = false;
  static constexpr int kNoFileVersion = -1;
  std::atomic<int> fileVersionAtPick_{kNoFileVersion};
};

}  // namespace plakor
