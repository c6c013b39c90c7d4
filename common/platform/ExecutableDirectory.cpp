/*
 * Finds the running executable's folder through the /proc/self/exe link, and joins folders and
 * names with exactly one '/' between them.
 */
#include "common/platform/ExecutableDirectory.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ExecutableDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // A trailing '/' is kept as the separator: "/opt/" and "x" give "/opt/x".
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace platform
