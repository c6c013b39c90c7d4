/*
 * Decodes status bytes as strict UTF-8 first and falls back to GBK only when that fails.
 */
#include "ui/shell/StatusText.h"

#include <QStringDecoder>

#include "text/GbkCodec.h"

namespace plakor::ui {
namespace {

QString FromGbk(std::string_view bytes) {
  const auto utf8 = ::text::DecodeGbk(bytes);
  // When GBK decoding gives nothing, each byte shows as its Latin-1 character, so the line still
  // appears.
  if (!utf8) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
}

}  // namespace

QString DecodeStatusText(std::string_view bytes) {
  // Stateless decodes this call on its own, so hasError reflects only these bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return FromGbk(bytes);
}

}  // namespace plakor::ui
