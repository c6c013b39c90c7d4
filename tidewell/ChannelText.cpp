/*
 * Checks a text typed as UTF-8 against the channel list file's field rules and, once it passes,
 * gives its GBK bytes; a refusal becomes an operator message naming the field. The checks run in a
 * fixed order: field separators and control bytes first, then the two Unicode line breaks, then
 * GBK encoding, then length.
 */
#include "tidewell/ChannelText.h"

#include "common/text/GbkCodec.h"

namespace tidewell {
namespace {

// The byte loop below misses these two line breaks because each is three bytes of 0x80 or more, so
// they are searched for as whole sequences.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

}  // namespace

TextRefusal CheckChannelText(std::string_view utf8, std::size_t maxBytes, std::string& bytes) {
  for (const char c : utf8) {
    // The loop stops at the first offending byte, so "a:b\n" gives kSeparator; in UTF-8 every byte
    // of a multi-byte character is 0x80 or more, so this never fires inside one.
    if (c == ':' || c == '#') return TextRefusal::kSeparator;
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return TextRefusal::kLineBreak;
  }
  if (utf8.find(kLineSeparator) != std::string_view::npos ||
      utf8.find(kParagraphSeparator) != std::string_view::npos) {
    return TextRefusal::kLineBreak;
  }
  const auto encoded = text::EncodeGbk(utf8);
  if (!encoded) return TextRefusal::kNotGbk;
  // The limit counts GBK bytes, not characters: five Chinese characters make 10 bytes and are
  // refused for maxBytes 8.
  if (encoded->size() > maxBytes) return TextRefusal::kTooLong;
  // `bytes` is written only on success and is left as it was on any refusal.
  bytes = *encoded;
  return TextRefusal::kNone;
}

std::string ChannelTextRefusalMessage(TextRefusal refusal, std::string_view field, std::size_t maxBytes) {
  const std::string name(field);
  switch (refusal) {
    case TextRefusal::kSeparator:
      return name + " cannot hold ':' or '#': the channel list file uses them to end a field.";
    case TextRefusal::kLineBreak:
      return name + " cannot hold a line break or another control character.";
    case TextRefusal::kNotGbk:
      return name + " holds a character the GBK code page of the boxes cannot hold.";
    case TextRefusal::kTooLong:
      return name + " is too long: at most " + std::to_string(maxBytes) +
             " bytes in the GBK code page (a Chinese character takes 2).";
    case TextRefusal::kNone:
      break;
  }
  // kNone has no message and gives an empty string.
  return {};
}

}  // namespace tidewell
