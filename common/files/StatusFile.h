#pragma once

// StatusFile: a running program's status, published in a file of its own in
// its data folder so that a window beside it (another process) can show what
// it does. Plain key=value lines, replaced as one step; no program's keys
// are built in.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files/AtomicFileSave.h"

namespace files {

inline constexpr std::size_t kMaxStatusBytes = 4096;  // a few short lines

using StatusFields = std::vector<std::pair<std::string, std::string>>;

// One "key=value" line a field; a line break inside a value becomes a blank,
// so a value never makes a line of its own.
std::string FormatStatus(const StatusFields& fields);
// The fields of `text`, in order; lines without '=' are left out.
StatusFields ParseStatus(std::string_view text);
// The value of `key`; empty when there is none.
std::string StatusValue(const StatusFields& fields, std::string_view key);

// A publisher that still runs rewrites its file at least this often, even
// when nothing changed; a file older than kStatusStaleAfter is taken as
// left by a publisher that died (killed, or its machine's clock aside).
inline constexpr std::chrono::seconds kStatusRefreshEvery{10};
inline constexpr std::chrono::seconds kStatusStaleAfter{60};

enum class PublisherState {
  kNoStatus,  // no file (yet): nothing can be said
  kRunning,   // it lives and its file is fresh
  kStopped,   // it said state=stopped as it ended
  kGone,      // it ended without saying so: its process is gone or its file stale
};

// What a reader makes of a status: `age` is how long ago the file was
// written, `processLives` whether its pid= still names a living process.
PublisherState JudgePublisher(const std::optional<StatusFields>& fields, std::chrono::seconds age,
                              bool processLives);
// Whether the process of `pid` (decimal text) lives; false for no number.
bool ProcessLives(std::string_view pid);
// How long ago the file at `path` was last written; none when it is not there.
std::optional<std::chrono::seconds> FileAge(const std::string& path);

// Written and read as a program's own file: never through a link (OwnFolder).
SaveOutcome WriteStatusFile(const std::string& path, const StatusFields& fields);
// None when there is no such file or it cannot be read.
std::optional<StatusFields> ReadStatusFile(const std::string& path);

// A running sender's own status file: written when what it says changes,
// and again every kStatusRefreshEvery so that a reader can tell a living
// sender from one that died; a failed write is said once on `err`, as
// "PROGRAM: REASON" (a window beside it cannot show what it sends).
// Thread-safe.
class StatusPublisher {
 public:
  StatusPublisher(std::string path, std::string program, std::FILE* err);

  // program=, pid=, state=, status= and then `more`.
  void Publish(std::string_view state, std::string_view status, const StatusFields& more = {});
  // What was said last, written again once it is due.
  void Refresh();

 private:
  void Write(StatusFields fields);

  std::string path_;
  std::string program_;
  std::string pid_;  // read once: a poll publishes several times a second
  std::FILE* err_;
  std::mutex mutex_;
  StatusFields written_;
  std::chrono::steady_clock::time_point writtenAt_{};
  bool failureSaid_ = false;
};

// What a window beside the sending process says of it, from its status file
// and how JudgePublisher judged it: "Sent by process 812: on air: ...", or
// that the process stopped, is gone or has not said anything yet; `offer`
// follows a stopped or gone one (what the window can do instead).
std::string DescribePublishedStatus(PublisherState state, const std::optional<StatusFields>& fields,
                                    std::string_view offer = {});
// The same, judged here from the file at `path` as it is now.
std::string DescribePublishedStatus(const std::string& path);

}  // namespace files
