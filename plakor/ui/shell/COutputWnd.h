#pragma once

#include <string_view>

#include <QDockWidget>
#include <QListWidget>

#include "plakor/engine/StatusWarnings.h"
#include "common/platform/LineSink.h"
#include "common/ui/uikit/QueuedLineSink.h"

class QTabWidget;

namespace plakor::ui {

// The status list: unsorted. Its lines can be selected, copied (Ctrl+C or
// the context menu) and saved to a file.
class COutputList : public QListWidget {
  Q_OBJECT
 public:
  explicit COutputList(QWidget* parent = nullptr);
  // The selected lines, or all of them when none is selected, one a line.
  QString CopyText() const;
  // Writes every line to `path` (replacing the file as one step); empty
  // when it was saved, else why not.
  QString SaveTo(const QString& path) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The "Send Status" pane. Tab "Status": a bounded log, emptied when it
// passes kMaxLines; the newest line is selected and shown unless the
// operator has scrolled up to read. Tab "Warnings": the faults and changes
// among those lines, which the line limit never empties, a repeated one
// shown once with its count. AddStatusLine may be called from any thread
// and never waits for the UI thread: lines of other threads are queued and
// appended on the UI thread in the order in which they arrived.
class COutputWnd : public QDockWidget, public platform::LineSink {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 200;

  explicit COutputWnd(QWidget* parent = nullptr);

  void AddStatusLine(std::string_view line);
  // The engine's status lines.
  void AddLine(std::string_view line) override { AddStatusLine(line); }
  COutputList* List() const { return list_; }
  COutputList* WarningList() const { return warningList_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The lines shown, for tests and screenshots.
  QStringList Lines() const;
  QStringList Warnings() const;

 private:
  void AppendLine(const QString& text);  // UI thread only
  void NoteWarning(const QString& text);

  QTabWidget* tabs_ = nullptr;
  COutputList* list_ = nullptr;
  COutputList* warningList_ = nullptr;
  StatusWarnings warnings_;
  uikit::QueuedLineSink queue_{this, "status lines",
                              [this](const QString& text) { AppendLine(text); }};
};

}  // namespace plakor::ui
