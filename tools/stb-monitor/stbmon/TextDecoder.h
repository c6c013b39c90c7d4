#pragma once

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace stbmon {

// Turns 8-bit texts of the boxes' code page into UTF-8 for display. Bytes the
// code page does not define, and control bytes, come out as \xHH.
class TextDecoder {
 public:
  static constexpr std::string_view kDefaultCodePage = "GBK";

  // Empty when iconv does not know the code page.
  static std::optional<TextDecoder> Open(std::string_view codePage);

  TextDecoder(TextDecoder&& other) noexcept;
  TextDecoder& operator=(TextDecoder&& other) noexcept;
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  ~TextDecoder();

  std::string Decode(std::span<const std::uint8_t> bytes);
  // Bytes of the last Decode that the code page does not define (shown as
  // \xHH); control bytes do not count.
  std::size_t LastUndecodable() const { return lastUndecodable_; }
  const std::string& CodePage() const { return codePage_; }

 private:
  TextDecoder(iconv_t handle, std::string codePage) : handle_(handle), codePage_(std::move(codePage)) {}

  iconv_t handle_;
  std::string codePage_;
  std::size_t lastUndecodable_ = 0;
};

}  // namespace stbmon
