/*
 * Spawns a program with stdout and stderr on pipes and gathers what it writes by polling both.
 * Output accumulates in out_ and err_. ReadLine hands stdout out line by line through a cursor,
 * and WaitForErr searches all of stderr. WaitExit reaps the child and then drains the pipes; the
 * destructor kills and reaps any child not yet reaped.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

// Once the child has exited, how long its pipes may still take to end.
constexpr auto kDrainBound = std::chrono::seconds(1);

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  int outEnds[2];
  int errEnds[2];
  // O_CLOEXEC keeps this process's pipe ends out of the child. dup2 gives the child stdout and
  // stderr copies without that flag.
  if (::pipe2(outEnds, O_CLOEXEC) != 0) return;
  files::UniqueFd outRead(outEnds[0]);
  files::UniqueFd outWrite(outEnds[1]);
  if (::pipe2(errEnds, O_CLOEXEC) != 0) return;
  files::UniqueFd errRead(errEnds[0]);
  files::UniqueFd errWrite(errEnds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
  // The child starts with no signal blocked, whatever this process blocks.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  // argv and envp point into strings that stay alive until posix_spawn returns.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // JOURNAL_STREAM=kJournalIsStderr becomes the stderr pipe's "DEVICE:INODE".
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  struct stat errStatus {};
  for (std::string& e : environment) {
    // If fstat fails, the entry passes through unchanged.
    if (e == std::string("JOURNAL_STREAM=") + kJournalIsStderr && ::fstat(errWrite.Get(), &errStatus) == 0) {
      e = "JOURNAL_STREAM=" + std::to_string(errStatus.st_dev) + ":" + std::to_string(errStatus.st_ino);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A failed spawn leaves pid_ at -1, so Signal, WaitExit and the destructor skip the child.
  if (::posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Only the read ends are kept as members.
  outFd_ = std::move(outRead);
  errFd_ = std::move(errRead);
}

ChildProcess::~ChildProcess() {
  // Reaping after SIGKILL leaves no zombie behind.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0 && !exited_) ::kill(pid_, signal);
}

void ChildProcess::Pump(std::chrono::milliseconds bound) {
  pollfd fds[2] = {{outFd_.Get(), POLLIN, 0}, {errFd_.Get(), POLLIN, 0}};
  // A timeout or poll error reads nothing. Each ready pipe gets at most one read per call.
  if (::poll(fds, 2, static_cast<int>(bound.count())) <= 0) return;
  char buffer[4096];
  for (pollfd& p : fds) {
    // A closed descriptor is skipped; POLLHUP is included so the end of a pipe is noticed.
    if (p.fd < 0 || (p.revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
    const bool isOut = p.fd == outFd_.Get();
    // A read of zero or an error closes that pipe, which is how PipesOpen learns the stream has
    // ended.
    if (n > 0) {
      (isOut ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
    } else {
      (isOut ? outFd_ : errFd_).Close();
    }
  }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    // out_ keeps everything, and outTaken_ marks what has been handed out. With "a\nb", the first
    // call returns "a"; "b" waits for its newline.
    const std::size_t end = out_.find('\n', outTaken_);
    if (end != std::string::npos) {
      std::string line = out_.substr(outTaken_, end - outTaken_);
      outTaken_ = end + 1;
      return line;
    }
    const auto left = Left(deadline);
    // A final line with no newline is never returned.
    if (left.count() <= 0 || !PipesOpen()) return std::nullopt;
    Pump(left);
  }
}

bool ChildProcess::WaitForLine(std::string_view line, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    const auto left = Left(deadline);
    if (left.count() <= 0) return false;
    const auto next = ReadLine(left);
    if (!next) return false;
    // Lines that do not match are consumed and dropped.
    if (*next == line) return true;
  }
}

bool ChildProcess::WaitForErr(std::string_view text, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  // Searches all of err_ from the start, so text that arrived before the call also counts.
  while (err_.find(text) == std::string::npos) {
    const auto left = Left(deadline);
    if (left.count() <= 0 || !PipesOpen()) return false;
    Pump(left);
  }
  return true;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  while (!exited_ && pid_ > 0) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // Pumping between polls lets a child blocked on a full pipe carry on and exit.
    Pump(std::chrono::milliseconds(5));
  }
  // Once the child has exited, the pipes may drain for up to kDrainBound past the deadline.
  while (PipesOpen() && Clock::now() < deadline + kDrainBound)
    Pump(std::chrono::milliseconds(100));
  // Death by a signal gives nullopt, the same as a timeout.
  if (!exited_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

std::optional<int> RunToEnd(const std::string& program, const std::vector<std::string>& args,
                            std::string* out, std::string* err) {
  ChildProcess child(program, args);
  const auto code = child.WaitExit();
  if (out) *out = child.Out();
  if (err) *err = child.Err();
  return code;
}

std::optional<int> RunRefusedWindow(const std::string& program, const std::vector<std::string>& args,
                                    std::string_view said, std::string* err) {
  ChildProcess child(program, args);
  const bool told = child.WaitForErr(said);
  // SIGTERM is sent whether or not the text appeared; without it, nullopt is returned even if the
  // child exited.
  child.Signal(SIGTERM);
  const auto code = child.WaitExit();
  if (err) *err = child.Err();
  if (!told) return std::nullopt;
  return code;
}

}  // namespace testsupport
