/*
 * Answers three questions about one ad table's chunks: whether all are kept, what their
 * concatenation as the picture is, and how many bytes they hold in total, a figure AdTableDecoder
 * uses for its storage budget.
 */
#include "tools/stb-monitor/stbmon/AdTable.h"

namespace stbmon {

bool AdTable::Complete() const {
  for (int s = 0; s < SectionCount(); ++s) {
    if (!chunkKept[static_cast<std::size_t>(s)]) return false;
  }
  return true;
}

std::vector<std::uint8_t> AdTable::Picture() const {
  std::vector<std::uint8_t> picture;
  // An incomplete table gives an empty picture, never a picture with gaps.
  if (!Complete()) return picture;
  picture.reserve(KeptBytes());
  for (int s = 0; s < SectionCount(); ++s) {
    const auto& chunk = chunks[static_cast<std::size_t>(s)];
    picture.insert(picture.end(), chunk.begin(), chunk.end());
  }
  return picture;
}

std::size_t AdTable::KeptBytes() const {
  std::size_t total = 0;
  for (const auto& chunk : chunks) total += chunk.size();
  return total;
}

}  // namespace stbmon
