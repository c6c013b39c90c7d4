#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

// The boxes' code page: files and the wire carry its bytes unchanged; only
// windows and the monitor's report convert.
inline constexpr std::string_view kBoxCodePage = "GBK";

// GBK bytes as UTF-8; bytes GBK does not define become U+FFFD. Empty only
// when iconv has no GBK.
std::optional<std::string> DecodeGbk(std::string_view bytes);

// UTF-8 text as GBK bytes; empty when GBK cannot hold one of its characters,
// the text is not UTF-8, or iconv has no GBK.
std::optional<std::string> EncodeGbk(std::string_view utf8);

}  // namespace text
