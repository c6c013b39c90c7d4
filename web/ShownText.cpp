/*
 * Turns the boxes' GBK bytes into UTF-8 for the browser and typed UTF-8 back into GBK, with a
 * strict UTF-8 check choosing how file names are read.
 */
#include "web/ShownText.h"

#include <cstdint>

#include "common/text/GbkCodec.h"
#include "plakor/config/CatalogueNotes.h"

namespace web {

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t follow = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused.
    if (i + follow >= bytes.size()) return false;
    for (std::size_t k = 1; k <= follow; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // For E4 B8 AD the code grows from 0x4 to 0x138 to 0x4E2D.
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((follow == 2 && code < 0x800) || (follow == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += follow + 1;
  }
  return true;
}

std::string ShownGbk(std::string_view bytes) {
  // Bytes that do not decode as GBK are shown unchanged.
  return text::DecodeGbk(bytes).value_or(std::string(bytes));
}

std::string ShownFileName(std::string_view bytes) {
  return IsUtf8(bytes) ? std::string(bytes) : ShownGbk(bytes);
}

TextToStore StoredGbk(std::string_view typed, std::string_view field, std::size_t maxBytes) {
  const std::string name(field);
  // The view is three bytes long so that the NUL is searched for too.
  if (typed.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return {std::nullopt, name + ": a line break cannot be stored; not saved."};
  }
  auto bytes = text::EncodeGbk(typed);
  if (!bytes) return {std::nullopt, name + std::string(plakor::kGbkRefusedText)};
  if (bytes->size() > maxBytes) {
    return {std::nullopt, name + ": at most " + std::to_string(maxBytes) + " bytes; not saved."};
  }
  return {std::move(bytes), {}};
}

}  // namespace web
