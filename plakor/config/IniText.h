#pragma once

#include <optional>
#include <string_view>

namespace plakor {

// Blank as the C library's isspace in the "C" locale. Bytes >= 0x80 (GBK
// lead and trail bytes) are never blank, whatever the process locale says.
constexpr bool IsBlank(char c) {
  switch (static_cast<unsigned char>(c)) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return true;
    default:
      return false;
  }
}

std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// A section header is a line whose first non-blank byte is "[". Its name is
// the trimmed text between that "[" and the first "]" (empty when there is
// no "]"). None for any other line.
std::optional<std::string_view> HeaderNameOf(std::string_view line);

// C atoi on bytes: leading blanks, an optional sign, decimal digits; 0 when
// there are none. Values out of the int range clamp to INT_MIN / INT_MAX
// rather than being undefined. A NUL byte is just a non-digit.
int AtoiText(std::string_view text);

}  // namespace plakor
