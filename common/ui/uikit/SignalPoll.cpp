#include "common/ui/uikit/SignalPoll.h"

#include <chrono>
#include <utility>

namespace uikit {

SignalPoll::SignalPoll(platform::SignalWaiter& signalWaiter, QObject* window,
                       std::function<void()> onStop, std::function<void()> onReload) {
  QObject::connect(&timer_, &QTimer::timeout, window,
                   [&signalWaiter, onStop = std::move(onStop), onReload = std::move(onReload)] {
                     switch (signalWaiter.Wait(std::chrono::milliseconds(0))) {
                       case platform::SignalRequest::kStop:
                         onStop();
                         break;
                       case platform::SignalRequest::kReload:
                         onReload();
                         break;
                       case platform::SignalRequest::kNone:
                         break;
                     }
                   });
  timer_.start(kPollMs);
}

}  // namespace uikit
