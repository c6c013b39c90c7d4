#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace tidewell::ui {

// The log pane: the broadcast loop's lines, at most 20 lines at a time. A
// line that brings the pane past 20 lines (the empty line after the last
// line break counted) empties it, so with one-line entries the pane is
// emptied as the 20th entry arrives. While printing is stopped lines are
// dropped, not held back.
class LogPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 20;

  explicit LogPane(QWidget* parent = nullptr);

  void AppendLog(const QString& line);
  void ClearLog();
  void SetPrinting(bool printing) { printing_ = printing; }
  bool Printing() const { return printing_; }

 private:
  QString text_;
  bool printing_ = true;
};

}  // namespace tidewell::ui
