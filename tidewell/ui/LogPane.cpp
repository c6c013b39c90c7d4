/*
 * Keeps the pane's whole text in text_ and redraws it on every line, scrolled to the bottom.
 */
#include "tidewell/ui/LogPane.h"

#include <QScrollBar>

namespace tidewell::ui {

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void LogPane::AppendLog(const QString& line) {
  if (!printing_) return;
  QString text = line;
  text.remove(QLatin1Char('\r'));
  text_ += text;
  // Twenty lines that each end in a break hold 20 breaks and count as 21 lines, so the text
  // empties.
  if (text_.count(QLatin1Char('\n')) + 1 > kMaxLines) text_.clear();
  setPlainText(text_);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogPane::ClearLog() {
  text_.clear();
  clear();
}

}  // namespace tidewell::ui
