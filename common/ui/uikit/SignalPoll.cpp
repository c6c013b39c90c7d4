/*
 * Polls a SignalWaiter on a timer every kPollMs on the window's thread. The zero wait keeps the
 * event loop from blocking. A stop request calls onStop, and a reload calls onFilesChanged.
 */
#include "common/ui/uikit/SignalPoll.h"

#include <chrono>
#include <utility>

namespace uikit {

SignalPoll::SignalPoll(platform::SignalWaiter& signalWaiter, QObject* window,
                       std::function<void()> onStop, std::function<void()> onFilesChanged) {
  // With `window` as context, the lambda runs on its thread and the connection ends when it is
  // destroyed. `signalWaiter` is held by reference and must outlive this object.
  QObject::connect(&timer_, &QTimer::timeout, window,
                   [&signalWaiter, onStop = std::move(onStop), onFilesChanged = std::move(onFilesChanged)] {
                     switch (signalWaiter.Wait(std::chrono::milliseconds(0))) {
                       case platform::SignalRequest::kStop:
                         onStop();
                         break;
                       case platform::SignalRequest::kReload:
                         onFilesChanged();
                         break;
                       case platform::SignalRequest::kNone:
                         break;
                     }
                   });
  timer_.start(kPollMs);
}

}  // namespace uikit
