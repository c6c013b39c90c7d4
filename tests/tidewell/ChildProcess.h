#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::test {

// The built program run as a child, with its standard output and error on
// pipes. Every wait is bounded; the destructor kills what still runs.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int signal) const;
  // The next line of standard output without its '\n'; nullopt when none
  // came within `bound` or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds bound);
  // Exit code, or nullopt when the child did not end within `bound` (or was
  // ended by a signal).
  std::optional<int> WaitExit(std::chrono::milliseconds bound);
  // All standard output and error seen so far (read until the pipes end
  // once the child has exited).
  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  // Moves what the pipes hold into out_/err_, waiting at most `bound`.
  void Pump(std::chrono::milliseconds bound);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::size_t outTaken_ = 0;
  std::string err_;
  bool exited_ = false;
  int status_ = 0;
};

// Runs the program to its end (bounded) and returns the exit code.
std::optional<int> RunToEnd(const std::vector<std::string>& args, std::string* out = nullptr,
                            std::string* err = nullptr);

}  // namespace tidewell::test
