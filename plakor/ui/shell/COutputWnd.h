#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include <QDockWidget>
#include <QListWidget>

#include "engine/StatusLineTarget.h"

class QTabWidget;

namespace plakor::ui {

// The status list: unsorted, single selection; a right click only takes
// the keyboard focus.
class COutputList : public QListWidget {
  Q_OBJECT
 public:
  explicit COutputList(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The "Send Status" pane: a tab "Status" holding the status list. A bounded
// log: the newest line is selected, and the list is emptied when it passes
// kMaxLines. AddStatusLine may be called from any thread and never waits for
// the UI thread: lines of other threads are queued and appended on the UI
// thread in the order in which they arrived.
class COutputWnd : public QDockWidget, public StatusLineTarget {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 200;
  // Lines waiting for the UI thread beyond this are dropped and counted, so
  // a stalled window cannot make the sender grow without bound.
  static constexpr std::size_t kMaxQueuedLines = 10000;

  explicit COutputWnd(QWidget* parent = nullptr);

  void AddStatusLine(std::string_view line) override;
  COutputList* List() const { return list_; }
  // The lines shown, for tests and screenshots.
  QStringList Lines() const;

 private:
  void AppendQueuedLines();  // UI thread only
  void AppendLine(const QString& text);

  QTabWidget* tabs_ = nullptr;
  COutputList* list_ = nullptr;

  std::mutex mutex_;
  std::deque<std::string> queue_;
  std::size_t dropped_ = 0;
  bool appendPosted_ = false;
};

}  // namespace plakor::ui
