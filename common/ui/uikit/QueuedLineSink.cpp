/*
 * AddLine, on any thread, appends under the mutex and posts a call to DeliverQueued only when none
 * is pending. DeliverQueued takes the whole queue under the lock and clears `deliveryPosted_`, so
 * the next line posts again. On the receiver's thread it runs at once.
 */
#include "common/ui/uikit/QueuedLineSink.h"

#include <QMetaObject>
#include <QThread>

#include "common/ui/uikit/BoxText.h"

namespace uikit {

QueuedLineSink::QueuedLineSink(QObject* receiver, std::string_view unit,
                               std::function<void(const QString&)> deliver)
    : receiver_(receiver), unit_(unit), deliver_(std::move(deliver)) {}

void QueuedLineSink::AddLine(std::string_view line) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    // With the queue full, a line is only counted. If 3 more arrive after 10000 lines are queued,
    // the window later gets "(3 <unit> dropped)".
    if (queue_.size() >= kMaxQueuedLines) {
      ++dropped_;
    } else {
      queue_.emplace_back(line);
    }
    if (!deliveryPosted_) {
      deliveryPosted_ = true;
      post = true;
    }
  }
  if (QThread::currentThread() == receiver_->thread()) {
    DeliverQueued();
  } else if (post) {
    // The receiver is the call's context, so Qt runs it on the receiver's thread and discards it
    // if the receiver is destroyed first.
    QMetaObject::invokeMethod(receiver_, [this] { DeliverQueued(); }, Qt::QueuedConnection);
  }
}

void QueuedLineSink::DeliverQueued() {
  std::deque<std::string> lines;
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    // The swap keeps the lock short. deliver_ runs with the mutex released, so a deliver_ that
    // adds lines cannot deadlock on it.
    lines.swap(queue_);
    dropped = dropped_;
    dropped_ = 0;
    deliveryPosted_ = false;
  }
  for (const std::string& line : lines) deliver_(FromUtf8OrGbk(line));
  // Dropped lines came after the queued ones, which filled the queue.
  if (dropped != 0) {
    deliver_(QStringLiteral("(%1 %2 dropped)").arg(dropped).arg(QString::fromStdString(unit_)));
  }
}

}  // namespace uikit
