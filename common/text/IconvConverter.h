#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <iconv.h>

namespace text {

// One iconv conversion descriptor, closed when it goes. iconv descriptors
// keep state, so one converter serves one thread.
class IconvConverter {
 public:
  // Puts what stands for a byte the source code page does not define (or a
  // sequence cut off at the end) into `out`; conversion goes on after it.
  using BadByte = std::function<void(std::string& out, std::uint8_t byte)>;

  // Empty when iconv does not know one of the two code pages.
  static std::optional<IconvConverter> Open(std::string_view to, std::string_view from);

  IconvConverter(IconvConverter&& other) noexcept;
  IconvConverter& operator=(IconvConverter&& other) noexcept;
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;
  ~IconvConverter();

  // Appends the conversion of `in` to `out`. Without `onBad`, an undefined
  // byte or a character the target cannot hold ends it with false (`out`
  // then holds what came before).
  bool Convert(std::string_view in, std::string& out, const BadByte& onBad = {});

 private:
  explicit IconvConverter(iconv_t handle) : handle_(handle) {}
  void Close();

  iconv_t handle_;
};

}  // namespace text
