/*
 * Byte-level trimming and header parsing on string_views that point into the caller's text, so
 * each result lives only as long as that text. Blanks are judged by IsBlank, never by the locale.
 */
#include "plakor/config/IniText.h"

#include "common/text/DecimalText.h"

namespace plakor {

std::string_view TrimLeadingBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return text.substr(first);
}

std::string_view TrimBlanks(std::string_view text) {
  text = TrimLeadingBlanks(text);
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

std::optional<std::string_view> HeaderNameOf(std::string_view line) {
  line = TrimLeadingBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  // A "[" with no "]" still counts as a header, with the empty name.
  if (close == std::string_view::npos) return std::string_view{};
  return TrimBlanks(line.substr(1, close - 1));
}

int AtoiText(std::string_view text) {
  return text::ReadDecimal(text, text::DecimalOverflow::kClampToInt);
}

}  // namespace plakor
