/*
 * Opens a fresh iconv converter for each call, in either direction between GBK and UTF-8. Decoding
 * is lenient and encoding is strict.
 */
#include "common/text/GbkCodec.h"

#include "common/text/IconvConverter.h"

namespace text {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::optional<std::string> DecodeGbk(std::string_view bytes) {
  auto converter = IconvConverter::Open(kUtf8, kBoxCodePage);
  if (!converter) return std::nullopt;
  std::string utf8;
  // Each byte iconv rejects is appended as one U+FFFD and decoding goes on, so once GBK opens the
  // result is never empty.
  converter->Convert(bytes, utf8,
                     [](std::string& out, std::uint8_t) { out.append(kReplacementCharacter); });
  return utf8;
}

std::optional<std::string> EncodeGbk(std::string_view utf8) {
  auto converter = IconvConverter::Open(kBoxCodePage, kUtf8);
  if (!converter) return std::nullopt;
  std::string gbk;
  // Without a handler, the first character GBK cannot hold fails the whole text.
  if (!converter->Convert(utf8, gbk)) return std::nullopt;
  return gbk;
}

}  // namespace text
