/*
 * Posts each log line to the receiver's thread as a queued lambda, counting it pending until
 * delivered.
 */
#include "tidewell/ui/QueuedBroadcastLog.h"

#include <QMetaObject>

namespace tidewell::ui {

QueuedBroadcastLog::QueuedBroadcastLog(QObject* receiver,
                                       std::function<void(const QString&)> deliver)
    : receiver_(receiver), deliver_(std::move(deliver)) {}

void QueuedBroadcastLog::AppendLog(std::string_view line) {
  // fetch_add returns the old count: at 1000 undelivered lines the new one is undone and dropped.
  if (pending_.fetch_add(1) >= kMaxPendingLines) {
    pending_.fetch_sub(1);
    return;
  }
  QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  QMetaObject::invokeMethod(
      receiver_,
      [this, text = std::move(text)] {
        pending_.fetch_sub(1);
        deliver_(text);
      },
      Qt::QueuedConnection);
}

}  // namespace tidewell::ui
