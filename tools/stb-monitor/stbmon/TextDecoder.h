#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/text/GbkCodec.h"
#include "common/text/IconvConverter.h"

namespace stbmon {

// Turns 8-bit texts of the boxes' code page into UTF-8 for display. Bytes the
// code page does not define, and control bytes, come out as \xHH.
class TextDecoder {
 public:
  static constexpr std::string_view kDefaultCodePage = text::kBoxCodePage;

  // Empty when iconv does not know the code page.
  static std::optional<TextDecoder> Open(std::string_view codePage);

  std::string Decode(std::span<const std::uint8_t> bytes);
  // Bytes of the last Decode that the code page does not define (shown as
  // \xHH); control bytes do not count.
  std::size_t LastUndecodable() const { return lastUndecodable_; }
  const std::string& CodePage() const { return codePage_; }

 private:
  TextDecoder(text::IconvConverter converter, std::string codePage)
      : converter_(std::move(converter)), codePage_(std::move(codePage)) {}

  text::IconvConverter converter_;
  std::string codePage_;
  std::size_t lastUndecodable_ = 0;
};

}  // namespace stbmon
