#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/files/UniqueFd.h"

namespace platform {

// What `--follow` asks of a follower of files; see FileChangeFollower.
class ChangeFollower {
 public:
  virtual ~ChangeFollower() = default;
  virtual const std::string& Error() const = 0;
  virtual void Follow(const std::vector<std::string>& paths) = 0;
  virtual bool ChangedAndQuiet() = 0;
  virtual std::chrono::milliseconds NextCheck(std::chrono::milliseconds bound) = 0;
};

// Follows a set of files (inotify on their folders, so a file replaced by
// a rename, deleted or made anew is still seen) and tells when they have
// changed and then stayed quiet for a while: a burst of saves gives one
// answer. The paths are followed as named: every folder on the way is
// watched too, so a link on the way switched to a new release folder, or a
// folder removed and made anew, counts as a change, and the watches are
// laid afresh where the names lead now before that change is reported.
// Poll it from the thread that acts on the change; it never blocks.
class FileChangeFollower final : public ChangeFollower {
 public:
  // How long the files must stay unchanged before a change counts.
  static constexpr std::chrono::milliseconds kQuietTime{1000};

  explicit FileChangeFollower(std::chrono::milliseconds quietTime = kQuietTime);

  // Empty while the files can be followed, else why not (for the operator).
  const std::string& Error() const override { return error_; }

  // Replaces the files followed. A folder that cannot be watched is named
  // in Error(); the others are still followed.
  void Follow(const std::vector<std::string>& paths) override;

  // True once per burst: a followed file changed and nothing changed since
  // for the quiet time.
  bool ChangedAndQuiet() override;

  // How long until ChangedAndQuiet may next say yes; `bound` when no change
  // is pending.
  std::chrono::milliseconds NextCheck(std::chrono::milliseconds bound) override;

 private:
  using Clock = std::chrono::steady_clock;
  void ReadEvents();
  // Watches `folder` for `name`; the watch, or -1 (errno set).
  int Watch(const std::string& folder, const std::string& name, std::uint32_t events);

  std::chrono::milliseconds quietTime_;
  files::UniqueFd inotify_;
  std::vector<std::string> paths_;
  std::map<int, std::set<std::string>> namesByWatch_;
  bool pending_ = false;
  Clock::time_point lastChange_{};
  std::string error_;
};

}  // namespace platform
