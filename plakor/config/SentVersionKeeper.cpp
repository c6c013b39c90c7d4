#include "plakor/config/SentVersionKeeper.h"

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/VersionRule.h"
#include "common/platform/ExecutableDirectory.h"

namespace plakor {

SentVersionKeeper::SentVersionKeeper(std::string folder) : folder_(std::move(folder)) {}

std::optional<std::uint8_t> SentVersionKeeper::FileVersionAtLastPick() const {
  const int version = fileVersionAtPick_.load();
  if (version == kNoFileVersion) return std::nullopt;
  return static_cast<std::uint8_t>(version);
}

std::optional<std::uint8_t> SentVersionKeeper::Pick(std::uint8_t fileVersion, const PrintUnder& printUnder,
                                                    platform::LineSink& status) {
  // What went out last, also before a restart; this process's memory when the record is gone.
  const files::SentRecord::Loaded record = LoadSentContent(folder_);
  std::optional<SentContent> last = record.content;
  if (!last) last = lastRun_;
  // A record there but unreadable, and nothing sent by this process: the
  // version the boxes hold is unknown, and any version might carry two contents.
  if (!last && record.Unknown()) return std::nullopt;
  // The file's version at the previous build: this run's, else the one the
  // record kept, so a restart does not take an old file version for a new one.
  const std::optional<std::uint8_t> fileVersionBefore =
      lastFileVersion_ ? lastFileVersion_ : (last ? last->fileVersion : std::nullopt);
  VersionFacts facts{.fileVersion = fileVersion, .last = last, .fileVersionBefore = fileVersionBefore};
  // The print covers the version byte: compare under the version on the air.
  if (last) facts.sameContent = printUnder(last->version) == last->print;
  const std::uint8_t chosen = ChooseSentVersion(facts);
  lastFileVersion_ = fileVersion;
  fileVersionAtPick_.store(fileVersion);
  if (last && !facts.sameContent && chosen != fileVersion) {
    status.AddNotice("The ads changed while ad_version stayed " + std::to_string(fileVersion) +
                     ": they go out as ad_version " + std::to_string(chosen) + " (" +
                     std::string(kConfigFileName) + " is left as it is)");
  }
  const SentContent now{chosen, printUnder(chosen), fileVersion};
  lastRun_ = now;
  if (last == now) return chosen;
  const files::SaveOutcome saved = WriteSentContent(folder_, now);
  if (!saved.Ok() && !recordFailureNamed_) {
    recordFailureNamed_ = true;
    status.AddNotice("The record of what was sent is not kept: " +
                     saved.Describe(platform::JoinPath(folder_, std::string(kSentRecordName))) +
                     "; ads replaced while the sender is stopped may go out under their old "
                     "ad_version");
  }
  return chosen;
}

}  // namespace plakor
