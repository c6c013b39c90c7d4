/*
 * Sets a message box's text so that it stays short. Text of up to kMaxMessageLines lines goes in
 * whole. Longer text shows its first lines and a count of the rest, and the full text goes into
 * the box's details.
 */
#include "common/ui/uikit/BoundedMessage.h"

#include <QMessageBox>
#include <QStringList>

namespace uikit {

void SetBoundedText(QMessageBox& box, const QString& text, const QString& tail) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() <= kMaxMessageLines) {
    box.setText(text + tail);
    return;
  }
  // For 25 lines, the first 20 are shown, followed by "... and 5 more lines".
  const qsizetype more = lines.size() - kMaxMessageLines;
  box.setText(lines.first(kMaxMessageLines).join(QLatin1Char('\n')) +
              QStringLiteral("\n... and %1 more lines (Show Details...)").arg(more) + tail);
  box.setDetailedText(text);
}

}  // namespace uikit
