#pragma once

#include <string_view>

namespace plakor::ui {

// A number field's text as the editor stores it: leading spaces and one
// minus sign, then decimal digits up to the first other character. No
// leading number, or one outside the 32-bit signed range, reads as 0.
int ReadFieldNumber(std::u16string_view text);

}  // namespace plakor::ui
