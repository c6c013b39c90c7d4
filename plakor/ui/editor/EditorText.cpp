/*
 * Converts picture names between the file system's bytes and the text shown, and checks typed
 * values for characters a line-based file cannot hold.
 */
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
  // If the text does not come back unchanged after encoding, the encoding lost characters, so
  // nullopt is returned.
  if (QFile::decodeName(bytes) != text) return std::nullopt;
  return bytes.toStdString();
}

std::optional<std::string> EncodeFileNameLike(const QString& text, std::string_view stored) {
  const QByteArray bytes(stored.data(), static_cast<qsizetype>(stored.size()));
  // Bytes that survive a UTF-8 round trip count as UTF-8. Other bytes are re-encoded as GBK when
  // GBK can hold the text, and otherwise in the file system's encoding.
  const bool utf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
  if (!utf8) {
    if (auto gbk = uikit::ToGbk(text)) return gbk;
  }
  return EncodeFileName(text);
}

bool HoldsLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
         text.contains(QChar(QChar::LineSeparator)) || text.contains(QChar(QChar::ParagraphSeparator)) ||
         text.contains(QChar(0));
}


}  // namespace plakor::ui
