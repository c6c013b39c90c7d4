/*
 * Reads the leading signed integer of a number field, or 0 when it is absent or out of the 32-bit
 * range.
 */
#include "plakor/ui/editor/FieldNumber.h"

#include <cstdint>
#include <limits>

namespace plakor::ui {

int ReadFieldNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const bool negative = i < text.size() && text[i] == u'-';
  if (negative) ++i;
  // The limit is INT32_MAX + 1 so that "-2147483648" still reads. A larger magnitude returns 0
  // inside the loop before value can overflow, and a positive 2147483648 is caught after the sign
  // is applied.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > kLimit) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<int>(value);
}

}  // namespace plakor::ui
