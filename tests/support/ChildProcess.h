#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/UniqueFd.h"

namespace testsupport {

// Bound of every wait below that is not given one; only to catch a hang.
inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::seconds(20);

// Set JOURNAL_STREAM to this before starting a ChildProcess to have the
// child's stderr count as the journal's stream: the child gets the device
// and inode of its stderr pipe, as systemd gives a service.
inline constexpr const char* kJournalIsStderr = "stderr-pipe";

// A built program run as a child, with its standard output and error on
// pipes. Every wait is bounded; the destructor kills what still runs.
class ChildProcess {
 public:
  // Runs `program` with `args` (not counting the program name itself).
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // The next line of standard output without its '\n'; nullopt when none
  // came within `bound` or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds bound = kHangGuard);
  // Reads lines until one equals `line`; false when the output ended or
  // `bound` passed first.
  bool WaitForLine(std::string_view line, std::chrono::milliseconds bound = kHangGuard);
  // Waits until standard error holds `text`.
  bool WaitForErr(std::string_view text, std::chrono::milliseconds bound = kHangGuard);
  // Exit code, or nullopt when the child did not end within `bound` (or was
  // ended by a signal).
  std::optional<int> WaitExit(std::chrono::milliseconds bound = kHangGuard);
  // All standard output and error seen so far (read until the pipes end
  // once the child has exited).
  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  // Moves what the pipes hold into out_/err_, waiting at most `bound`.
  void Pump(std::chrono::milliseconds bound);
  bool PipesOpen() const { return outFd_.Valid() || errFd_.Valid(); }

  pid_t pid_ = -1;
  files::UniqueFd outFd_;
  files::UniqueFd errFd_;
  std::string out_;
  std::size_t outTaken_ = 0;
  std::string err_;
  bool exited_ = false;
  int status_ = 0;
};

// Runs the program to its end (bounded) and returns the exit code.
std::optional<int> RunToEnd(const std::string& program, const std::vector<std::string>& args,
                            std::string* out = nullptr, std::string* err = nullptr);

// A refused window says why on stderr and then may keep a message box open
// until the operator closes it: waits for `said` on stderr, closes the box
// with SIGTERM and returns the exit code (nullopt: it never said so or never
// ended). `err` gets all it wrote to stderr.
std::optional<int> RunRefusedWindow(const std::string& program, const std::vector<std::string>& args,
                                    std::string_view said, std::string* err = nullptr);

}  // namespace testsupport
