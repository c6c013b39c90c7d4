#include "common/platform/WindowLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/platform/ExecutableDirectory.h"

#ifndef HEADEND_INSTALL_WINDOW_DIR
#define HEADEND_INSTALL_WINDOW_DIR "/usr/local/libexec/headend"
#endif

namespace platform {
namespace {

// The package that installs the window executables.
constexpr const char* kWindowPackage = "headend-gui";

bool IsExecutableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string FindWindowExecutable(std::string_view program) {
  const std::string name = std::string(program) + "-window";
  const std::string folder = ExecutableDirectory();
  if (!folder.empty()) {
    const std::string beside = JoinPath(folder, name);
    if (IsExecutableFile(beside)) return beside;
  }
  const std::string installed = JoinPath(HEADEND_INSTALL_WINDOW_DIR, name);
  return IsExecutableFile(installed) ? installed : std::string();
}

int ExecWindow(std::string_view program, const std::string& dataFolder, int argc, char** argv,
               std::FILE* err) {
  const std::string name(program);
  const std::string window = FindWindowExecutable(program);
  if (window.empty()) {
    std::fprintf(err,
                 "%s: the window is not installed (package %s); run %s --headless to send "
                 "without a window\n",
                 name.c_str(), kWindowPackage, name.c_str());
    return 1;
  }
  // The folder goes first: a later --data-dir is the same folder, and
  // nothing after the operator's own arguments can be taken for one of them.
  std::string dataOption = "--data-dir=" + dataFolder;
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(window.c_str()));
  arguments.push_back(dataOption.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(window.c_str(), arguments.data());
  std::fprintf(err, "%s: cannot start the window %s: %s\n", name.c_str(), window.c_str(),
               std::strerror(errno));
  return 1;
}

}  // namespace platform
