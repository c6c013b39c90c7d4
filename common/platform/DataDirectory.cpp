#include "platform/DataDirectory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/ExecutableDirectory.h"

#ifndef HEADEND_INSTALL_BINDIR
#define HEADEND_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// "/usr/bin/" and "/usr//bin" name the same folder as "/usr/bin".
std::string Normalised(std::string_view folder) {
  std::string text = fs::path(folder).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The compiled-in install folder with its symbolic links resolved, as
// /proc/self/exe reports the executable's own folder that way.
std::string InstallBinDir() {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(HEADEND_INSTALL_BINDIR, ec);
  return ec ? std::string(HEADEND_INSTALL_BINDIR) : resolved.string();
}

}  // namespace

DataDirectoryChoice ChooseDataDirectory(const DataDirectoryFacts& facts) {
  if (!facts.explicitDir.empty())
    return {std::string(facts.explicitDir), DataDirectorySource::kExplicit};

  const bool known = !facts.executableDir.empty();
  const bool installed =
      !known || !facts.executableDirWritable ||
      (!facts.installBinDir.empty() &&
       Normalised(facts.executableDir) == Normalised(facts.installBinDir));
  if (!installed) return {std::string(facts.executableDir), DataDirectorySource::kExecutableFolder};

  // A relative $XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  std::string base;
  if (IsAbsolute(facts.xdgDataHome)) {
    base = std::string(facts.xdgDataHome);
  } else if (!facts.home.empty()) {
    base = JoinPath(std::string(facts.home), ".local/share");
  } else {
    return {std::string(facts.executableDir), DataDirectorySource::kExecutableFolder};
  }
  return {JoinPath(base, std::string(facts.program)), DataDirectorySource::kPerUser};
}

DataDirectoryChoice DescribeDataDirectory(std::string_view program, std::string_view explicitDir) {
  const std::string executableDir = ExecutableDirectory();
  const std::string installBinDir = InstallBinDir();
  DataDirectoryFacts facts;
  facts.program = program;
  facts.explicitDir = explicitDir;
  facts.executableDir = executableDir;
  facts.executableDirWritable =
      !executableDir.empty() && ::access(executableDir.c_str(), W_OK) == 0;
  facts.installBinDir = installBinDir;
  facts.xdgDataHome = Environment("XDG_DATA_HOME");
  facts.home = Environment("HOME");
  return ChooseDataDirectory(facts);
}

std::string ResolveDataDirectory(std::string_view program, std::string_view explicitDir,
                                 std::FILE* notes) {
  DataDirectoryChoice choice = DescribeDataDirectory(program, explicitDir);
  if (choice.source != DataDirectorySource::kPerUser) return std::move(choice.path);

  std::error_code ec;
  if (fs::is_directory(choice.path, ec)) return std::move(choice.path);
  fs::create_directories(choice.path, ec);
  if (notes != nullptr) {
    const std::string name(program);
    if (ec) {
      std::fprintf(notes, "%s: cannot create the data folder %s: %s\n", name.c_str(),
                   choice.path.c_str(), ec.message().c_str());
    } else {
      std::fprintf(notes, "%s: created the data folder %s\n", name.c_str(), choice.path.c_str());
    }
    std::fflush(notes);
  }
  return std::move(choice.path);
}

}  // namespace platform
