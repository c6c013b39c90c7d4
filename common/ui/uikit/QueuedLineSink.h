#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "common/platform/LineSink.h"

namespace uikit {

// Hands lines of any thread to a window on its own thread. AddLine only
// queues (a short lock) and posts one event for what is queued, so a worker
// never waits for the window; lines keep their order. A line added on the
// window's thread is delivered at once, after the lines queued before it.
// Lines beyond kMaxQueuedLines undelivered are dropped and counted, so a
// stalled window cannot make a sender grow without bound; the window is
// told "(N <unit> dropped)" after the lines that filled the queue. Make it a member of the
// receiver: what is still queued when the receiver goes is discarded with
// it, so a close is never held up.
class QueuedLineSink final : public platform::LineSink {
 public:
  static constexpr std::size_t kMaxQueuedLines = 10000;

  // `deliver` runs on `receiver`'s thread with each line decoded for the
  // screen (UTF-8, else GBK).
  QueuedLineSink(QObject* receiver, std::string_view unit,
                 std::function<void(const QString&)> deliver);
  QueuedLineSink(const QueuedLineSink&) = delete;
  QueuedLineSink& operator=(const QueuedLineSink&) = delete;

  void AddLine(std::string_view line) override;

 private:
  void DeliverQueued();  // the receiver's thread only

  QObject* receiver_;
  const std::string unit_;
  std::function<void(const QString&)> deliver_;

  std::mutex mutex_;
  std::deque<std::string> queue_;
  std::size_t dropped_ = 0;
  bool deliveryPosted_ = false;
};

}  // namespace uikit
