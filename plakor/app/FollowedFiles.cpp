/*
 * Lists the config file and the resolved picture path of each ad it counts, read from one snapshot
 * of adv_config.ini, as the set of files the follower watches.
 */
#include "plakor/app/FollowedFiles.h"

#include <algorithm>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/CIniFile.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/AdSection.h"
#include "plakor/engine/AdStream.h"
#include "plakor/engine/PictureReader.h"
#include "common/platform/ExecutableDirectory.h"

namespace plakor {

std::vector<std::string> FollowedFiles(const std::string& dataFolder) {
  const std::string configPath = platform::JoinPath(dataFolder, std::string(kConfigFileName));
  std::vector<std::string> files = {configPath};
  const IniSnapshot config = IniSnapshot::FromFile(configPath);
  const FilePictureReader pictures(dataFolder);
  // total_pic is capped at kMaxAds, and an ad whose path is missing or empty adds no file:
  // total_pic 3 with ad 2 lacking a path yields the config and two pictures.
  const int total = std::min(config.GetInt(adkey::kSystemSection, adkey::kTotalPic), kMaxAds);
  for (int n = 1; n <= total; ++n) {
    int code = CIniFile::kOk;
    const std::string path = config.GetString(adkey::AdSectionName(n), adkey::kPath, code);
    if (code == CIniFile::kOk && !path.empty()) files.push_back(pictures.Resolve(path));
  }
  return files;
}

}  // namespace plakor
