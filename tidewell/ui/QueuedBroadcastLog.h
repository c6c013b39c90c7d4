#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QString>

#include "tidewell/BroadcastLog.h"

namespace tidewell::ui {

// Hands the broadcast thread's log lines to the window thread as queued
// events: AppendLog never waits for the window. Lines arrive in order. A
// line still queued when the receiver is destroyed is discarded with it, so
// it never holds up the close.
class QueuedBroadcastLog : public BroadcastLog {
 public:
  // Lines beyond this many undelivered ones (a window thread that stalls)
  // are dropped rather than piling up.
  static constexpr int kMaxPendingLines = 1000;

  // `deliver` runs on `receiver`'s thread.
  QueuedBroadcastLog(QObject* receiver, std::function<void(const QString&)> deliver);

  void AppendLog(std::string_view line) override;

 private:
  QObject* receiver_;
  std::function<void(const QString&)> deliver_;
  std::atomic<int> pending_{0};
};

}  // namespace tidewell::ui
