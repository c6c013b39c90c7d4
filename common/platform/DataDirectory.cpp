/*
 * Chooses the folder where a program keeps its data, from facts about its executable, its
 * environment and its user. DescribeDataDirectory gathers those facts, and ChooseDataDirectory
 * decides from them alone. It takes an explicit folder first, then the executable's folder when
 * that is writable and not the install folder. After that come a systemd state folder, the service
 * home under kServiceStateRoot, then XDG_DATA_HOME or ~/.local/share. ResolveDataDirectory creates
 * a missing per-user or service folder and reports the result on notes.
 */
#include "common/platform/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/platform/ExecutableDirectory.h"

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

// systemd gives one absolute path per StateDirectory= entry, ':'-separated.
std::string StateDirectoryFor(std::string_view program, std::string_view list) {
  std::string first;
  std::size_t start = 0;
  // The <= also visits an empty last entry after a trailing ':'; empty entries are not absolute
  // and are skipped.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string entry = Normalised(list.substr(start, end - start));
    start = end + 1;
    if (!IsAbsolute(entry)) continue;
    // An entry whose last part is the program name wins, otherwise the first absolute entry is
    // used: "/var/lib/a:/var/lib/prog" for prog gives "/var/lib/prog".
    if (fs::path(entry).filename() == program) return entry;
    if (first.empty()) first = entry;
  }
  return first;
}

// $HOME, else the home the user database names (a service may run without
// HOME set).
std::string HomeFolder() {
  const std::string_view home = Environment("HOME");
  if (!home.empty()) return std::string(home);
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // A failed lookup, including a record larger than the buffer (ERANGE), leaves the home empty.
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

// The compiled-in install folder with its symbolic links resolved, as
// /proc/self/exe reports the executable's own folder that way.
std::string InstallBinDir() {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(HEADEND_INSTALL_BINDIR, ec);
  // When resolving fails, the folder is compared as written.
  return ec ? std::string(HEADEND_INSTALL_BINDIR) : resolved.string();
}

}  // namespace

DataDirectoryChoice ChooseDataDirectory(const DataDirectoryFacts& facts) {
  if (!facts.explicitDir.empty())
    return {std::string(facts.explicitDir), DataDirectorySource::kExplicit};

  const bool known = !facts.executableDir.empty();
  // An unknown or read-only executable folder counts as installed, so data is placed beside the
  // binary only where it can be written.
  const bool installed =
      !known || !facts.executableDirWritable ||
      (!facts.installBinDir.empty() &&
       Normalised(facts.executableDir) == Normalised(facts.installBinDir));
  if (!installed) return {std::string(facts.executableDir), DataDirectorySource::kExecutableFolder};

  // A service keeps its data in its state folder, never in a .local below it.
  if (std::string state = StateDirectoryFor(facts.program, facts.stateDirectory); !state.empty())
    return {std::move(state), DataDirectorySource::kServiceState};
  const std::string serviceHome =
      JoinPath(std::string(kServiceStateRoot), std::string(facts.program));
  // A service user whose home is that service folder gets it even without STATE_DIRECTORY.
  if (!facts.home.empty() && Normalised(facts.home) == serviceHome)
    return {serviceHome, DataDirectorySource::kServiceState};

  // A relative $XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  std::string base;
  if (IsAbsolute(facts.xdgDataHome)) {
    base = std::string(facts.xdgDataHome);
  } else if (!facts.home.empty()) {
    base = JoinPath(std::string(facts.home), ".local/share");
  } else {
    // With no usable home, the executable's folder is used, which is empty when it is unknown.
    return {std::string(facts.executableDir), DataDirectorySource::kExecutableFolder};
  }
  return {JoinPath(base, std::string(facts.program)), DataDirectorySource::kPerUser};
}

DataDirectoryChoice DescribeDataDirectory(std::string_view program, std::string_view explicitDir) {
  const std::string executableDir = ExecutableDirectory();
  const std::string installBinDir = InstallBinDir();
  const std::string home = HomeFolder();
  DataDirectoryFacts facts;
  facts.program = program;
  facts.explicitDir = explicitDir;
  facts.executableDir = executableDir;
  facts.executableDirWritable =
      !executableDir.empty() && ::access(executableDir.c_str(), W_OK) == 0;
  facts.installBinDir = installBinDir;
  facts.xdgDataHome = Environment("XDG_DATA_HOME");
  facts.home = home;
  facts.stateDirectory = Environment("STATE_DIRECTORY");
  return ChooseDataDirectory(facts);
}

std::string ResolveDataDirectory(std::string_view program, std::string_view explicitDir,
                                 std::FILE* notes) {
  DataDirectoryChoice choice = DescribeDataDirectory(program, explicitDir);
  // Explicit and executable folders are returned as they are and are never created.
  if (choice.source != DataDirectorySource::kPerUser &&
      choice.source != DataDirectorySource::kServiceState)
    return std::move(choice.path);

  std::error_code ec;
  if (fs::is_directory(choice.path, ec)) return std::move(choice.path);
  // A failure is only reported; the path is still returned, and the caller finds out when it
  // writes there.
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
