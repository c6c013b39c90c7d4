/*
 * Converts between GBK byte strings and QString through the codec's UTF-8 form. FromUtf8OrGbk
 * tries strict UTF-8 first and falls back to FromGbk.
 */
#include "common/ui/uikit/BoxText.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include "common/text/GbkCodec.h"

namespace uikit {

QString FromGbk(std::string_view bytes) {
  const auto utf8 = ::text::DecodeGbk(bytes);
  // When the codec gives nothing back, each byte is shown as the Latin-1 character of the same
  // value, so the line still appears.
  if (!utf8) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
}

std::optional<std::string> ToGbk(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return ::text::EncodeGbk(
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString FromUtf8OrGbk(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Any invalid sequence anywhere sets the error, and then the whole string is decoded as GBK, not
  // only the bad part.
  if (!utf8.hasError()) return text;
  return FromGbk(bytes);
}

}  // namespace uikit
