#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace web {

// The boxes' texts are GBK bytes; the browser shows and types Unicode.

// Whether `bytes` are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);
// A stored text (GBK) as UTF-8.
std::string ShownGbk(std::string_view bytes);
// A file system name or path as UTF-8: as it is when it is UTF-8, else read as GBK.
std::string ShownFileName(std::string_view bytes);

// What a typed text becomes in the file, or why it cannot.
struct TextToStore {
  std::optional<std::string> bytes;
  std::string refusal;  // "Text 1: ..."; empty when taken
};
// The GBK bytes of `typed` (UTF-8), refused when it holds a line break,
// when GBK cannot hold a character, or when it is longer than `maxBytes`.
TextToStore StoredGbk(std::string_view typed, std::string_view field, std::size_t maxBytes);

}  // namespace web
