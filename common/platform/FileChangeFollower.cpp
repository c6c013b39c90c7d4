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
// What a release switch (a link renamed over another) or a folder removed
// and made anew does to a folder on the way to a followed file.
constexpr std::uint32_t kPathEvents =
    IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ONLYDIR;
// The watched folder itself gone or moved away.
constexpr std::uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

FileChangeFollower::FileChangeFollower(std::chrono::milliseconds quietTime)
    : quietTime_(quietTime), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!inotify_.Valid())
    error_ = std::string("cannot follow the files: inotify: ") + std::strerror(errno);
}

int FileChangeFollower::Watch(const std::string& folder, const std::string& name,
                              std::uint32_t events) {
  // The same folder gives the same watch back; the masks add up.
  const int watch = ::inotify_add_watch(inotify_.Get(), folder.c_str(), events | kSelfEvents | IN_MASK_ADD);
  if (watch >= 0) namesByWatch_[watch].insert(name);
  return watch;
}

void FileChangeFollower::Follow(const std::vector<std::string>& paths) {
  paths_ = paths;
  // A fresh instance: no event of the watches given up is read later.
  files::UniqueFd fresh(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fresh.Valid()) {
    if (!inotify_.Valid()) return;
  } else {
    inotify_ = std::move(fresh);
  }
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
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) file = std::filesystem::path(path).lexically_normal();
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    if (Watch(folder, file.filename().string(), kFolderEvents) < 0 && error_.empty())
      error_ = "cannot follow changes in " + folder + ": " + std::strerror(errno);
    // Every folder on the way, for the name of the next one: a link on the
    // way switched to another folder, or a folder removed and made anew,
    // changes what the path names. Where one cannot be watched the file's
    // own folder still is.
    for (std::filesystem::path at = file.parent_path(); at.has_parent_path() && at != at.root_path();
         at = at.parent_path()) {
      Watch(at.parent_path().string(), at.filename().string(), kPathEvents);
    }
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
      // Lost events, or a watched folder gone: assume a change.
      bool ours = (event.mask & (IN_Q_OVERFLOW | kSelfEvents)) != 0;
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
  // The names may lead elsewhere now (a switched link, a folder made
  // anew): watched afresh before the caller reads the files again.
  Follow(std::vector<std::string>(paths_));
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
