/*
 * Builds the two data files' paths and checks, after resolving links, whether a path lies in one
 * of the two data folders.
 */
#include "web/DataFolders.h"

#include <algorithm>
#include <filesystem>

#include "plakor/config/AdConfigFile.h"
#include "tidewell/ChannelListFile.h"

namespace web {
namespace {

bool Inside(const std::filesystem::path& file, const std::string& folder) {
  std::error_code error;
  const auto root = std::filesystem::canonical(folder, error);
  if (error) return false;
  // Whole path components are compared, so /var/lib/plakorX is not inside /var/lib/plakor, and the
  // folder itself is not held: the file needs at least one component past the root.
  const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return rootEnd == root.end() && fileAt != file.end();
}

}  // namespace

std::string DataFolders::CatalogueFile() const {
  return plakor + "/" + std::string(plakor::AdConfigFile::kFileName);
}

std::string DataFolders::ChannelListFile() const { return tidewell + "/" + tidewell::kChannelListFileName; }

bool DataFolders::Holds(const std::string& path) const {
  std::error_code error;
  const auto file = std::filesystem::canonical(path, error);
  if (error) return false;
  return Inside(file, plakor) || Inside(file, tidewell);
}

}  // namespace web
