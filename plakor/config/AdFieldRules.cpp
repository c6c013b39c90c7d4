/*
 * Decides what the editor's number fields and channel pane may store. ReadNumberField turns typed
 * text into a value, an empty mark or a refusal note. The program_no helpers measure a
 * comma-separated position list against its character limit and its position limit, counting
 * pieces with CountProgramNo and digits with DigitsOf.
 */
#include "plakor/config/AdFieldRules.h"

#include <algorithm>

namespace plakor {
namespace {

// Negative values are measured as 0, so -5 costs one digit.
std::size_t DigitsOf(int value) { return std::to_string(std::max(value, 0)).size(); }

}  // namespace

NumberFieldRead ReadNumberField(std::string_view text, NumberField field) {
  const long long max = field == NumberField::kPosition ? kMaxPosition : kMaxDuration;
  const std::string range = field == NumberField::kPosition ? "0 to 65535" : "0 to 2147483647";
  NumberFieldRead read;
  if (text.empty()) {
    read.empty = true;
    return read;
  }
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      read.refusal = "digits only, " + range;
      return read;
    }
    // The limit is checked after each digit, so the sum stops long before long long could
    // overflow: a position of "65536" is refused at its fifth digit.
    value = value * 10 + (c - '0');
    if (value > max) {
      read.refusal = "at most " + std::to_string(max) + " (" + range + ")";
      return read;
    }
  }
  read.value = static_cast<int>(value);
  return read;
}

// A piece starts at the first non-comma after a comma or at the start, so empty pieces are not
// counted: ",3,,17," gives 2.
std::size_t CountProgramNo(std::string_view list) {
  std::size_t count = 0;
  bool inPiece = false;
  for (const char c : list) {
    if (c == ',') {
      inPiece = false;
    } else if (!inPiece) {
      inPiece = true;
      ++count;
    }
  }
  return count;
}

std::size_t ProgramNoRoom(std::string_view list, int largestPosition) {
  const std::size_t count = CountProgramNo(list);
  const std::size_t byPositions = count >= kMaxChannelsPerAd ? 0 : kMaxChannelsPerAd - count;
  // Each new position costs its digits and a comma (none before the first).
  const std::size_t cost = DigitsOf(largestPosition) + 1;
  std::size_t free = list.size() >= kMaxProgramNoChars ? 0 : kMaxProgramNoChars - list.size();
  // The first position needs no comma, so an empty list gets one character back.
  if (list.empty()) free += 1;
  return std::min(byPositions, free / cost);
}

bool ProgramNoTakes(std::string_view list, int position) {
  if (CountProgramNo(list) >= kMaxChannelsPerAd) return false;
  // Adding 17 to "0,3" gives 3+1+2 = 6 characters.
  const std::size_t grown = list.size() + (list.empty() ? 0 : 1) + DigitsOf(position);
  return grown <= kMaxProgramNoChars;
}

}  // namespace plakor
