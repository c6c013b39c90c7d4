#include "plakor/engine/EngineShared.h"

#include <filesystem>

#include "common/files/BoundedFileReader.h"
#include "common/platform/ExecutableDirectory.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/engine/ContentPrint.h"

namespace plakor {

bool ReadConfigWhole(const std::string& path, std::string& bytes) {
  return files::ReadWholeFileSteady(path, files::kMaxDataFileBytes, bytes).Ok();
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

EngineShared::EngineShared(std::string folder, platform::StoppableWait& clockToUse,
                           sink::SocketMaker makeSink)
    : dataFolder(std::move(folder)),
      clock(clockToUse),
      sinkFactory(std::move(makeSink)),
      readConfig(ReadConfigWhole),
      pictures(dataFolder),
      versions(FolderOf(ConfigPath())) {}

std::string EngineShared::ConfigPath() const {
  return platform::JoinPath(dataFolder, std::string(kConfigFileName));
}

PictureReader& EngineShared::Pictures() {
  return pictureSource != nullptr ? *pictureSource : pictures;
}

bool EngineShared::PickSentVersion(AdStream& into) {
  // The print under a version is worked out without touching the sections:
  // they may be shared with the store on the air.
  const auto printUnder = [&into](std::uint8_t version) { return ContentPrint(into, version); };
  const std::optional<std::uint8_t> chosen = versions.Pick(into.settings.version, printUnder, *status);
  if (!chosen) return false;
  into.settings.version = *chosen;  // the sending thread stamps each section as it goes out
  return true;
}

}  // namespace plakor
