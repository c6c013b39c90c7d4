#pragma once

// BoundedMessage: puts a message that may list many lines (every bad line of
// a file, say) into a message box that still fits the screen: the first
// lines in the box, all of them in its details, which scroll.

#include <QString>

class QMessageBox;

namespace uikit {

// Lines shown in the box itself; the rest go to its details.
inline constexpr int kMaxMessageLines = 20;

// `text` bounded as said; `tail` (the question the box asks) always shown after it.
void SetBoundedText(QMessageBox& box, const QString& text, const QString& tail = {});

}  // namespace uikit
