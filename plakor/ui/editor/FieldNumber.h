#pragma once

#include <cstddef>
#include <string_view>

#include <QString>

namespace plakor::ui {

// A number field's text as the editor stores it: leading spaces and one
// minus sign, then decimal digits up to the first other character. No
// leading number, or one outside the 32-bit signed range, reads as 0.
int ReadFieldNumber(std::u16string_view text);
inline int ReadFieldNumber(const QString& text) {
  return ReadFieldNumber(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                             static_cast<std::size_t>(text.size())));
}

}  // namespace plakor::ui
