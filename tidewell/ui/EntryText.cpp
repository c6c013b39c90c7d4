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
  if (encoded->size() > maxBytes) return TextRefusal::kTooLong;
  bytes = *encoded;
  return TextRefusal::kNone;
}

QString RefusalMessage(TextRefusal refusal, const QString& field, std::size_t maxBytes) {
  switch (refusal) {
    case TextRefusal::kSeparator:
      return QStringLiteral(
                 "%1 cannot hold ':' or '#': the channel list file uses them to end "
                 "a field.")
          .arg(field);
    case TextRefusal::kLineBreak:
      return QStringLiteral("%1 cannot hold a line break or another control character.").arg(field);
    case TextRefusal::kNotGbk:
      return QStringLiteral("%1 holds a character the GBK code page of the boxes cannot hold.")
          .arg(field);
    case TextRefusal::kTooLong:
      return QStringLiteral(
                 "%1 is too long: at most %2 bytes in the GBK code page (a Chinese "
                 "character takes 2).")
          .arg(field)
          .arg(maxBytes);
    case TextRefusal::kNone:
      break;
  }
  return {};
}

}  // namespace tidewell::ui
