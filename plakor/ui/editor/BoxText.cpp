/*
 * Converts between the bytes the configuration holds and the QString the form shows: box texts go
 * through GBK and file names through Qt's file name encoding, with checks for line breaks and for
 * the name part of a path.
 */
#include "plakor/ui/editor/BoxText.h"

#include <QFile>

#include "text/GbkCodec.h"

namespace plakor::ui {

QString DecodeBoxText(std::string_view bytes) {
  const auto utf8 = ::text::DecodeGbk(bytes);
  // Bytes that are not GBK are shown one character per byte as Latin-1 rather than refused.
  if (!utf8) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
}

std::optional<std::string> EncodeBoxText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return ::text::EncodeGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString DecodeFileName(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> EncodeFileName(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  // Encoding is refused when decoding the bytes does not give back the same text, so a stored name
  // never differs from what was typed.
  if (QFile::decodeName(bytes) != text) return std::nullopt;
  return bytes.toStdString();
}

bool HoldsLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
         text.contains(QChar(QChar::LineSeparator)) || text.contains(QChar(QChar::ParagraphSeparator)) ||
         text.contains(QChar(0));
}

std::string FileNameOf(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace plakor::ui
