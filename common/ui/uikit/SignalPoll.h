#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

#include "common/platform/SignalWaiter.h"

namespace uikit {

// Takes the process's stop and reload signals on a window's thread. The
// signals are blocked for every thread, so a window polls for them: a
// terminal's Ctrl-C or a service manager's SIGTERM closes the window as
// Exit does, SIGHUP does what the window's reload does. Lives as long as
// the window runs.
class SignalPoll {
 public:
  static constexpr int kPollMs = 200;

  SignalPoll(platform::SignalWaiter& signalWaiter, QObject* window, std::function<void()> onStop,
             std::function<void()> onFilesChanged);

 private:
  QTimer timer_;
};

}  // namespace uikit
