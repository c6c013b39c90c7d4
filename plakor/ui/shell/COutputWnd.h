#pragma once

#include <string_view>

#include <QDockWidget>
#include <QListWidget>

#include "platform/LineSink.h"
#include "uikit/QueuedLineSink.h"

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
class COutputWnd : public QDockWidget, public platform::LineSink {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 200;

  explicit COutputWnd(QWidget* parent = nullptr);

  void AddStatusLine(std::string_view line);
  // The engine's status lines.
  void AddLine(std::string_view line) override { AddStatusLine(line); }
  COutputList* List() const { return list_; }
  // The lines shown, for tests and screenshots.
  QStringList Lines() const;

 private:
  void AppendLine(const QString& text);  // UI thread only

  QTabWidget* tabs_ = nullptr;
  COutputList* list_ = nullptr;
  uikit::QueuedLineSink queue_{this, "status lines",
                              [this](const QString& text) { AppendLine(text); }};
};

}  // namespace plakor::ui
