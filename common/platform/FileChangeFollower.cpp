#include "common/platform/FileChangeFollower.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

// What a save, a copy, a rename, a removal or a chmod of a file does to its folder.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                                        IN_CREATE | IN_DELETE | IN_ATTRIB | IN_ONLYDIR;

}  // namespace

FileChangeFollower::FileChangeFollower(std::chrono::milliseconds quietTime)
    : quietTime_(quietTime), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!inotify_.Valid())
    error_ = std::string("cannot follow the files: inotify: ") + std::strerror(errno);
}

void FileChangeFollower::Follow(const std::vector<std::string>& paths) {
  if (!inotify_.Valid()) return;
  for (const auto& [watch, names] : namesByWatch_) ::inotify_rm_watch(inotify_.Get(), watch);
  namesByWatch_.clear();
  error_.clear();
  // A followed name that is a symbolic link changes where its target lives.
  std::vector<std::string> watched;
  for (const std::string& path : paths) {
    watched.push_back(path);
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    if (!ec && std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
      watched.push_back(target.string());
  }
  for (const std::string& path : watched) {
    const std::filesystem::path file = std::filesystem::path(path).lexically_normal();
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    // The same folder gives the same watch back.
    const int watch = ::inotify_add_watch(inotify_.Get(), folder.c_str(), kFolderEvents);
    if (watch < 0) {
      if (error_.empty())
        error_ = "cannot follow changes in " + folder + ": " + std::strerror(errno);
      continue;
    }
    namesByWatch_[watch].insert(file.filename().string());
  }
}

void FileChangeFollower::ReadEvents() {
  if (!inotify_.Valid()) return;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(inotify_.Get(), buffer, sizeof buffer);
    if (n <= 0) return;  // EAGAIN: all read
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      bool ours = (event.mask & IN_Q_OVERFLOW) != 0;  // lost events: assume a change
      if (!ours && event.len > 0) {
        const auto found = namesByWatch_.find(event.wd);
        ours = found != namesByWatch_.end() && found->second.contains(name);
      }
      if (ours) {
        pending_ = true;
        lastChange_ = Clock::now();
      }
    }
  }
}

bool FileChangeFollower::ChangedAndQuiet() {
  ReadEvents();
  if (!pending_ || Clock::now() - lastChange_ < quietTime_) return false;
  pending_ = false;
  return true;
}

std::chrono::milliseconds FileChangeFollower::NextCheck(std::chrono::milliseconds bound) {
  ReadEvents();
  if (!pending_) return bound;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(lastChange_ + quietTime_ - Clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), bound);
}

}  // namespace platform
