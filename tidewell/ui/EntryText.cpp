/*
 * Checks a typed text in order: first the ':' and '#' separators, then control and line-break
 * characters, then GBK encoding, then the byte length. `bytes` is written only when every check
 * passes.
 */
#include "tidewell/ui/EntryText.h"

#include "common/ui/uikit/BoxText.h"

namespace tidewell::ui {

TextRefusal CheckEntryText(const QString& text, std::size_t maxBytes, std::string& bytes) {
  for (const QChar c : text) {
    if (c == QLatin1Char(':') || c == QLatin1Char('#')) return TextRefusal::kSeparator;
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      return TextRefusal::kLineBreak;
  }
  const auto encoded = uikit::ToGbk(text);
  if (!encoded) return TextRefusal::kNotGbk;
  // The length counts GBK bytes, so with maxBytes 4 two Chinese characters fit, but three (6
  // bytes) do not.
  if (encoded->size() > maxBytes) return TextRefusal::kTooLong;
  bytes = *encoded;
  return TextRefusal::kNone;
}

QString RefusalMessage(TextRefusal refusal, const QString& field, std::size_t maxBytes) {
  return QString::fromStdString(ChannelTextRefusalMessage(refusal, field.toStdString(), maxBytes));
}

}  // namespace tidewell::ui
