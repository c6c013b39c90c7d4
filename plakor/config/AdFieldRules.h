#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plakor {

// What the editor's number fields and the channel pane may store.

enum class NumberField {
  kPosition,  // pos_x, pos_y: the boxes take 16 bits
  kDuration,  // seconds; the file holds a signed 32-bit number
};

inline constexpr int kMaxPosition = 65535;
inline constexpr int kMaxDuration = 2147483647;

struct NumberFieldRead {
  std::optional<int> value;  // none: refused
  std::string refusal;       // why, for the note ("" when accepted or empty)
  bool empty = false;        // nothing typed yet: stored when a number is typed
};

// Decimal digits only (no sign, no blanks), within the field's range.
NumberFieldRead ReadNumberField(std::string_view text, NumberField field);

// program_no holds the ticked channel positions as "0,3,17"; a longer text
// than this is not read back whole.
inline constexpr std::size_t kMaxProgramNoChars = 511;
inline constexpr std::size_t kMaxChannelsPerAd = 300;  // the sender sends this many positions

// Number of listed positions in a program_no text.
std::size_t CountProgramNo(std::string_view list);
// How many more channels of positions up to `largestPosition` the list can
// still take, by both limits (characters and positions).
std::size_t ProgramNoRoom(std::string_view list, int largestPosition);
// Whether adding `position` keeps the list within kMaxProgramNoChars and
// kMaxChannelsPerAd.
bool ProgramNoTakes(std::string_view list, int position);

}  // namespace plakor
