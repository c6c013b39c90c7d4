#include "plakor/ui/editor/EditorText.h"

#include <QFile>

#include "common/ui/uikit/BoxText.h"


namespace plakor::ui {

QString DecodeFileName(std::string_view bytes) {
  // Names copied from the boxes' workstations are GBK.
  return uikit::FromUtf8OrGbk(bytes);
}

std::optional<std::string> EncodeFileName(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  if (QFile::decodeName(bytes) != text) return std::nullopt;
  return bytes.toStdString();
}

bool HoldsLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
         text.contains(QChar(QChar::LineSeparator)) || text.contains(QChar(QChar::ParagraphSeparator)) ||
         text.contains(QChar(0));
}


}  // namespace plakor::ui
