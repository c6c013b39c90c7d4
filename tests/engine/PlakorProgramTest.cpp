// Runs the built plakor program as a child process on a temporary data folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "EngineTestSupport.h"

extern char** environ;

namespace plakor {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr auto kHangGuard = 20s;  // only to catch a hang

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> all = {PLAKOR_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, PLAKOR_BINARY, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int signal) { ::kill(pid_, signal); }

  // Waits for a standard-output line equal to `line` after the lines already
  // waited for.
  bool WaitForLine(std::string_view line) {
    const auto end = Clock::now() + kHangGuard;
    for (;;) {
      const auto lines = Lines(outText_);
      for (; nextLine_ < lines.size(); ++nextLine_) {
        if (lines[nextLine_] == line) {
          ++nextLine_;
          return true;
        }
      }
      if (Clock::now() > end || !Pump(50ms)) return false;
    }
  }
  bool WaitForStderr(std::string_view text) {
    const auto end = Clock::now() + kHangGuard;
    while (errText_.find(text) == std::string::npos) {
      if (Clock::now() > end || !Pump(50ms)) return false;
    }
    return true;
  }
  // The exit code, or nothing when the child does not end in time.
  std::optional<int> WaitExit() {
    const auto end = Clock::now() + kHangGuard;
    while (Clock::now() < end) {
      Pump(20ms);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (Pump(0ms)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return std::nullopt;
  }
  const std::string& Out() const { return outText_; }
  const std::string& Err() const { return errText_; }

 private:
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
      lines.push_back(text.substr(at, nl - at));
    }
    return lines;
  }
  // Reads what is there; false when nothing came within `wait`.
  bool Pump(std::chrono::milliseconds wait) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0) return wait.count() > 0;
    bool got = false;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? outText_ : errText_).append(buffer, static_cast<std::size_t>(n));
        got = true;
      }
    }
    return got || wait.count() > 0;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool exited_ = false;
  std::string outText_;
  std::string errText_;
  std::size_t nextLine_ = 0;
};

TEST(PlakorProgramTest, CommandLine) {
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    bool onStdout;
    const char* text;
  };
  const Row rows[] = {
      {{"--version"}, 0, true, "Plakor V1.07\n"},
      {{"--help"}, 0, true, "Usage: plakor --headless"},
      {{"--bogus"}, 2, false, "Usage: plakor --headless"},
      {{"--data-dir"}, 2, false, "Usage: plakor --headless"},
      {{"--headless", "--dump-ts", "x.ts"}, 2, false, "Usage: plakor --headless"},
      {{}, 2, false, "no window yet; run it with --headless"},
      {{"--dump-ts", "/nonexistent-dir/x.ts", "--data-dir", "/nonexistent-dir"},
       1,
       false,
       "nothing is sent: /nonexistent-dir/adv_config.ini is missing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    ChildProcess child(row.args);
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.WaitExit(), row.exitCode);
    EXPECT_NE((row.onStdout ? child.Out() : child.Err()).find(row.text), std::string::npos)
        << "stdout: " << child.Out() << "\nstderr: " << child.Err();
  }
}

TEST(PlakorProgramTest, SighupReadsTheFileAgainAndSigtermExitsZero) {
  test::TempDir dir;
  test::WriteStandardCatalogue(dir, {"bitrate=1000"});
  test::WriteFile(dir.File("b.gif"), test::Noise(500));
  ChildProcess child({"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(child.WaitForLine("Start running advertise ..."));
  ASSERT_TRUE(child.WaitForLine("Sending :a1.bmp ...")) << child.Out();

  std::string ini =
      test::IniText({"[system]", "total_pic=1", "bitrate=1000", "[pic-1]", "path=b.gif"});
  test::WriteFile(dir.File("adv_config.ini"), ini);
  child.Signal(SIGHUP);
  ASSERT_TRUE(child.WaitForLine("Stop running advertise ..."));
  ASSERT_TRUE(child.WaitForLine("Start running advertise ..."));
  ASSERT_TRUE(child.WaitForLine("Sending :b.gif ...")) << child.Out();

  child.Signal(SIGTERM);
  ASSERT_TRUE(child.WaitForLine("Stop running advertise ..."));
  EXPECT_EQ(child.WaitExit(), 0);
  EXPECT_EQ(child.Out().find("Sending :a1.bmp", child.Out().find("Sending :b.gif")),
            std::string::npos)
      << "the old catalogue is gone after SIGHUP";
}

TEST(PlakorProgramTest, WithoutAFileItSaysWhyAndWaitsForSighup) {
  test::TempDir dir;
  ChildProcess child({"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(child.WaitForStderr("nothing is sent: " + dir.File("adv_config.ini") +
                                  " is missing or cannot be read"))
      << child.Err();
  test::WriteStandardCatalogue(dir, {"bitrate=1000"});
  child.Signal(SIGHUP);
  ASSERT_TRUE(child.WaitForLine("Sending :a1.bmp ...")) << child.Out();
  child.Signal(SIGINT);
  EXPECT_EQ(child.WaitExit(), 0);
  EXPECT_EQ(child.Err().find("nothing is sent"), child.Err().rfind("nothing is sent"))
      << "said once: " << child.Err();
}

// A receiver joined to the group on lo (the test runs in its own namespace).
class GroupReceiver {
 public:
  GroupReceiver(const char* group, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const int buffer = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    ip_mreq join{};
    join.imr_multiaddr.s_addr = ::inet_addr(group);
    join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ok_ && ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0;
  }
  ~GroupReceiver() { ::close(fd_); }
  bool Ok() const { return ok_; }

  // Receives until `bytes` bytes came; the datagrams end to end.
  Bytes Receive(std::size_t bytes, std::vector<std::size_t>& sizes) {
    Bytes all;
    const auto end = Clock::now() + kHangGuard;
    std::uint8_t buffer[2048];
    while (all.size() < bytes && Clock::now() < end) {
      pollfd pfd{fd_, POLLIN, 0};
      if (::poll(&pfd, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) continue;
      sizes.push_back(static_cast<std::size_t>(n));
      all.insert(all.end(), buffer, buffer + n);
    }
    return all;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(PlakorProgramTest, DumpIsWhatTheNetworkCarriesInOnePass) {
  test::TempDir dir;
  test::WriteStandardCatalogue(dir, {"bitrate=2000"});
  {
    ChildProcess dump({"--dump-ts", dir.File("pass.ts"), "--data-dir", dir.Path()});
    ASSERT_EQ(dump.WaitExit(), 0) << dump.Err();
  }
  const Bytes dumped = test::ReadFile(dir.File("pass.ts"));
  ASSERT_EQ(dumped.size() % 188, 0u);
  ASSERT_EQ(test::SectionsOf(test::PacketsOf(dumped)).size(), (1u + 3u) * 3u);

  GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ok());
  ChildProcess sender({"--headless", "--data-dir", dir.Path(), "--adapter", "Default"});
  std::vector<std::size_t> sizes;
  Bytes received = receiver.Receive(dumped.size(), sizes);
  sender.Signal(SIGTERM);
  EXPECT_EQ(sender.WaitExit(), 0);
  ASSERT_GE(received.size(), dumped.size());
  received.resize(dumped.size());
  EXPECT_TRUE(received == dumped) << "the first pass on the wire differs from the dump";
  for (std::size_t s : sizes) EXPECT_TRUE(s == 188 || s == 376 || s == 564) << s;
}

}  // namespace
}  // namespace plakor
