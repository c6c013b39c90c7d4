#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// "1 packet", "2 packets": a count and its noun, the plural by adding "s".
inline std::string CountText(std::uint64_t count, std::string_view noun) {
  std::string text = std::to_string(count) + " ";
  text += noun;
  if (count != 1) text += 's';
  return text;
}

}  // namespace cli
