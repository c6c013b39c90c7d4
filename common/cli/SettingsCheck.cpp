/*
 * Before a headless run or a dump starts, checks that an explicitly given data folder exists and
 * is a folder, and that a non-default adapter address belongs to this machine. Returns the first
 * problem as text.
 */
#include "common/cli/SettingsCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/sink/Ipv4Address.h"
#include "common/sink/LocalAddress.h"

namespace cli {
namespace {

std::string CheckDataDir(const std::string& dir) {
  struct stat info {};
  // stat follows symlinks, so a link to a folder passes; a missing path reports stat's errno, and
  // a plain file reports ENOTDIR.
  if (::stat(dir.c_str(), &info) != 0) return "--data-dir " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "--data-dir " + dir + ": " + std::strerror(ENOTDIR);
  return {};
}

std::string CheckAdapter(const std::string& adapter) {
  // The adapter text becomes an address, with the any-address as fallback, and CheckLocalAddress
  // returns an errno value where 0 means usable.
  const int error = sink::CheckLocalAddress(sink::ApplyAdapterText(adapter, sink::kAnyAddress));
  if (error == 0) return {};
  std::string text = "--adapter " + adapter + ": cannot send from this address: " +
                     std::strerror(error);
  if (error == EADDRNOTAVAIL) text += " (no interface of this machine has it)";
  return text;
}

}  // namespace

std::string CheckSenderSettings(const SenderCommandLine& line) {
  using Mode = SenderCommandLine::Mode;
  if (line.mode != Mode::kHeadless && line.mode != Mode::kDumpTs) return {};
  if (!line.dataDir.empty()) {
    if (std::string problem = CheckDataDir(line.dataDir); !problem.empty()) return problem;
  }
  // Only headless mode checks the adapter, and only when its text is not exactly "Default".
  if (line.mode == Mode::kHeadless && line.adapter != "Default") return CheckAdapter(line.adapter);
  return {};
}

}  // namespace cli
