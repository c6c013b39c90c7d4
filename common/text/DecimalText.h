#pragma once

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace text {

// What a decimal too large for 32 bits turns into. The two programs' files
// came with different rules, and stored files rely on each.
enum class DecimalOverflow {
  kClampToInt,    // INT_MIN / INT_MAX (the ad configuration file)
  kWrapToInt32,   // the low 32 bits of the value held at the 64-bit limits (the channel list)
};

// Blank as the C library's isspace in the "C" locale; bytes >= 0x80 (GBK
// lead and trail bytes) are never blank.
constexpr bool IsCBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// C atoi on bytes, without its undefined overflow: leading blanks, an
// optional sign, decimal digits up to the first other byte; 0 when there are
// none. A NUL byte is just a non-digit.
constexpr std::int32_t ReadDecimal(std::string_view text, DecimalOverflow overflow) {
  std::size_t i = 0;
  while (i < text.size() && IsCBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t magnitude = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (magnitude > (kMax - digit) / 10) saturated = true;
    if (!saturated) magnitude = magnitude * 10 + digit;
  }
  if (overflow == DecimalOverflow::kClampToInt) {
    if (negative) {
      return saturated || magnitude > -static_cast<std::int64_t>(INT_MIN)
                 ? INT_MIN
                 : static_cast<std::int32_t>(-magnitude);
    }
    return saturated || magnitude > INT_MAX ? INT_MAX : static_cast<std::int32_t>(magnitude);
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (saturated) value = negative ? std::numeric_limits<std::int64_t>::min() : kMax;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// 783360 -> "783,360": the figures an operator reads.
inline std::string GroupedThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace text
