#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/ConsoleLog.h"
#include "common/platform/FileChangeFollower.h"
#include "common/platform/SignalWaiter.h"
#include "common/platform/SystemdNotifier.h"

namespace platform {

// How a sender's work stands, as the service reads it after every wait.
struct ServiceState {
  // Loads over so far, good or not: each new one is told once as READY=1.
  std::uint64_t loadsDone = 0;
  // A load under way: its READY=1 waits for its end.
  bool loading = false;
  // What is on the air, or why nothing is: READY='s status, and STATUS=
  // between loads unless the worker says that itself.
  std::string status;
  bool workerTellsStatus = false;
  // Nothing is sent on purpose: no worker vouches for the watchdog, so the
  // service does.
  bool idle = false;
};

// What a program puts into the service: its own start, reload and stop.
class ServiceWork {
 public:
  virtual ~ServiceWork() = default;
  // What `--follow` watches, where the names lead now.
  virtual std::vector<std::string> FollowedFiles() = 0;
  // Once the data folder is held.
  virtual void Start() = 0;
  // On SIGHUP or a followed change, the folder still held and RELOADING=1 said.
  virtual void FilesChanged() = 0;
  // On SIGINT or SIGTERM, before the last lines are written out.
  virtual void Stop() = 0;
  // After the start and after every wait; the place to refresh a status file.
  virtual ServiceState Poll() = 0;
};

struct ServiceSetup {
  std::string program;     // names the lock files and starts the messages on `err`
  std::string dataFile;    // the file whose folder the service holds
  std::string changeLine;  // the status line that tells of a followed change
  std::FILE* err = stderr;
};

// A sender run as a foreground service: holds the data folder as its
// sender, starts the work, then waits for signals: SIGINT and SIGTERM stop
// it, SIGHUP (or, with a follower, a change of the files once quiet)
// reloads it. Tells the supervisor each finished load, the status between
// loads, and keeps the watchdog fed while the work sends nothing.
class HeadlessService {
 public:
  // How often the work is polled when no signal comes: how soon a state
  // change is told.
  static constexpr std::chrono::milliseconds kPollInterval{200};

  // `follower` may be empty: the files are not followed.
  HeadlessService(ServiceSetup setup, SignalSource& signals, ServiceNotifier& notifier,
                  ConsoleLog& log, std::unique_ptr<ChangeFollower> follower);

  // The exit code: 1 when the folder cannot be held (said on `err`), 0 once
  // stopped.
  int Run(ServiceWork& work);

 private:
  void Follow(ServiceWork& work);
  void Tell(const ServiceState& state);

  ServiceSetup setup_;
  SignalSource& signals_;
  ServiceNotifier& notifier_;
  ConsoleLog& log_;
  std::unique_ptr<ChangeFollower> follower_;
  std::uint64_t loadsTold_ = 0;
};

// A follower of files when `follow`, else none.
std::unique_ptr<ChangeFollower> FollowerIf(bool follow);

}  // namespace platform
