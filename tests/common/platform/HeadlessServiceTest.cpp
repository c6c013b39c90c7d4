#include "common/platform/HeadlessService.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/files/DataFolderLock.h"
#include "common/files/UniqueFd.h"
#include "common/platform/OperatorStreams.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// Requests in the order given, then SIGTERM: a script always ends. Each
// wait is logged with its bound.
class ScriptedSignals final : public SignalSource {
 public:
  ScriptedSignals(Events& events, std::deque<SignalRequest> script)
      : events_(events), script_(std::move(script)) {}
  SignalRequest Wait(std::chrono::milliseconds timeout) override {
    events_.push_back("wait " + std::to_string(timeout.count()));
    if (script_.empty()) return SignalRequest::kStop;
    const SignalRequest next = script_.front();
    script_.pop_front();
    return next;
  }

 private:
  Events& events_;
  std::deque<SignalRequest> script_;
};

class RecordingNotifier final : public ServiceNotifier {
 public:
  explicit RecordingNotifier(Events& events) : events_(events) {}
  void Ready(std::string_view status) override { events_.push_back("READY " + std::string(status)); }
  void Reloading(std::string_view status) override {
    events_.push_back("RELOADING " + std::string(status));
  }
  void Status(std::string_view status) override { events_.push_back("STATUS " + std::string(status)); }
  void WatchdogTick() override { events_.push_back("WATCHDOG"); }

 private:
  Events& events_;
};

// Says a change happened at the waits given (counted from 1).
class ScriptedFollower final : public ChangeFollower {
 public:
  ScriptedFollower(Events& events, std::vector<int> changedAt, std::string error = {})
      : events_(events), changedAt_(std::move(changedAt)), error_(std::move(error)) {}
  const std::string& Error() const override { return error_; }
  void Follow(const std::vector<std::string>& paths) override {
    events_.push_back("follow " + std::to_string(paths.size()) + " file(s)");
  }
  bool ChangedAndQuiet() override {
    ++checks_;
    return std::find(changedAt_.begin(), changedAt_.end(), checks_) != changedAt_.end();
  }
  std::chrono::milliseconds NextCheck(std::chrono::milliseconds bound) override {
    return std::min(bound, kSoon);
  }
  static constexpr std::chrono::milliseconds kSoon{30};

 private:
  Events& events_;
  std::vector<int> changedAt_;
  std::string error_;
  int checks_ = 0;
};

// A sender whose state the test sets; every call logged.
class RecordingWork final : public ServiceWork {
 public:
  explicit RecordingWork(Events& events) : events_(events) {}
  std::vector<std::string> FollowedFiles() override { return {"a", "b"}; }
  void Start() override {
    events_.push_back("start");
    if (onStart) onStart(state);
  }
  void FilesChanged() override {
    events_.push_back("reload");
    if (onFilesChanged) onFilesChanged(state);
  }
  void Stop() override { events_.push_back("stop"); }
  ServiceState Poll() override {
    if (onPoll) onPoll(state);
    return state;
  }

  ServiceState state;
  std::function<void(ServiceState&)> onStart;
  std::function<void(ServiceState&)> onFilesChanged;
  std::function<void(ServiceState&)> onPoll;

 private:
  Events& events_;
};

// A service on a fresh folder, its console lines and messages kept in files.
struct ServiceFixture {
  explicit ServiceFixture(std::deque<SignalRequest> script,
                          std::unique_ptr<ChangeFollower> follower = nullptr)
      : signals(events, std::move(script)),
        notifier(events),
        work(events),
        outFd(::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
        errFd(::open(dir.File("console-err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
        err(std::fopen(dir.File("err").c_str(), "w")),
        follower_(std::move(follower)) {}
  ~ServiceFixture() {
    if (err != nullptr) std::fclose(err);
  }

  int Run() {
    ConsoleLog log("prog", outFd.Get(), errFd.Get());
    HeadlessService service({"prog", dir.File("data.txt"), "the data changed", err}, signals, notifier,
                            log, std::move(follower_));
    const int code = service.Run(work);
    std::fflush(err);
    return code;
  }
  std::string Out() const { return testsupport::ReadFile(dir.File("out")); }
  std::string Err() const { return testsupport::ReadFile(dir.File("err")); }

  testsupport::TempDir dir{"headless-service"};
  Events events;
  ScriptedSignals signals;
  RecordingNotifier notifier;
  RecordingWork work;
  files::UniqueFd outFd;
  files::UniqueFd errFd;
  std::FILE* err;

 private:
  std::unique_ptr<ChangeFollower> follower_;
};

constexpr auto kNone = SignalRequest::kNone;
constexpr auto kReload = SignalRequest::kReload;
const std::string kPoll = "wait " + std::to_string(HeadlessService::kPollInterval.count());

// A load is told once as READY=1 when it is over; between loads STATUS=
// follows the work; SIGTERM stops it and the run ends with 0.
TEST(HeadlessServiceTest, ReadyOncePerLoadThenStatusUntilStopped) {
  ServiceFixture f({kNone, kNone, kNone});
  int polls = 0;
  f.work.onPoll = [&](ServiceState& s) {
    ++polls;
    s.loading = polls == 1;  // the first load ends before the second poll
    s.loadsDone = polls == 1 ? 0 : 1;
    s.status = polls < 3 ? "on air: 2" : "on air: 3";
  };
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.events, (Events{"start", kPoll, "READY on air: 2", kPoll, "STATUS on air: 3", kPoll,
                              "STATUS on air: 3", kPoll, "stop"}));
}

// SIGHUP: RELOADING=1 naming the file, the work reloads, and the load it
// ends is told as READY=1 again, once.
TEST(HeadlessServiceTest, ReloadSaysReloadingThenReadyOnce) {
  ServiceFixture f({kReload, kNone});
  f.work.state.workerTellsStatus = true;  // no STATUS= from the loop
  f.work.onStart = [](ServiceState& s) {
    s.loadsDone = 1;
    s.status = "on air: version 1";
  };
  f.work.onFilesChanged = [](ServiceState& s) {
    ++s.loadsDone;
    s.status = "on air: version 2";
  };
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.events, (Events{"start", "READY on air: version 1", kPoll,
                              "RELOADING reloading " + f.dir.File("data.txt"), "reload",
                              "READY on air: version 2", kPoll, kPoll, "stop"}));
}

// The watchdog is the service's to feed only while the work sends nothing.
TEST(HeadlessServiceTest, WatchdogFedOnlyWhileTheWorkIsIdle) {
  ServiceFixture f({kNone, kNone});
  f.work.state.workerTellsStatus = true;
  int polls = 0;
  f.work.onPoll = [&](ServiceState& s) { s.idle = ++polls != 2; };
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.events, (Events{"start", "WATCHDOG", kPoll, kPoll, "WATCHDOG", kPoll, "stop"}));
}

// With --follow: the files are followed before the start and again on each
// reload; a change once quiet is a reload told on standard output; the
// waits end when the follower is next due.
TEST(HeadlessServiceTest, AFollowedChangeIsAReload) {
  Events followed;
  ServiceFixture f({kNone, kNone}, std::make_unique<ScriptedFollower>(followed, std::vector<int>{2}));
  f.work.state.workerTellsStatus = true;
  EXPECT_EQ(f.Run(), 0);
  const std::string soon = "wait " + std::to_string(ScriptedFollower::kSoon.count());
  EXPECT_EQ(f.events, (Events{"start", soon, soon, "RELOADING reloading " + f.dir.File("data.txt"),
                              "reload", soon, "stop"}));
  EXPECT_EQ(followed, (Events{"follow 2 file(s)", "follow 2 file(s)"}));
  EXPECT_EQ(f.Out(), PriorityPrefix(Priority::kStatus) + "the data changed\n");
}

// A follower that cannot watch is said once per laying, with the program's name.
TEST(HeadlessServiceTest, AFollowerThatCannotWatchIsSaid) {
  Events followed;
  ServiceFixture f({},
                   std::make_unique<ScriptedFollower>(followed, std::vector<int>{}, "cannot watch /x"));
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Err(), "prog: cannot watch /x\n");
}

// Another sender holds the folder: nothing starts, the reason is said, exit 1.
TEST(HeadlessServiceTest, AFolderHeldByAnotherSenderEndsTheRunWithOne) {
  ServiceFixture f({});
  testsupport::WriteFile(f.dir.File("data.txt"), "");
  const files::DataFolderLock other(f.dir.Path(), "prog");
  ASSERT_EQ(other.GetState(), files::DataFolderLock::State::kHeld);
  EXPECT_EQ(f.Run(), 1);
  EXPECT_EQ(f.events, Events{});
  EXPECT_NE(f.Err(), "");
}

}  // namespace
}  // namespace platform
