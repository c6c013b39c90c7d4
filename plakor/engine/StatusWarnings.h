#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace plakor {

// Whether a status line reports a fault or a change the operator must see
// (a bind failure, a picture cut or skipped, a file missing or unreadable,
// a version raised, a value out of range). The routine lines are few and
// known: the shell's start and stop lines, the engine's "Sending :" line
// per ad and a send that works again; every other line is a warning, so a
// new message is never lost among the routine ones.
bool IsWarningLine(std::string_view line);

// The warnings since the window opened, which no line limit empties: a repeated
// warning is kept once with a count. At most kMaxEntries different ones
// are kept, the oldest going first.
class StatusWarnings {
 public:
  static constexpr std::size_t kMaxEntries = 500;

  struct Entry {
    std::string text;
    std::uint32_t count = 1;
  };

  struct Added {
    std::size_t index = 0;      // of the entry that now holds the warning
    bool droppedOldest = false;  // the first entry went to make room
  };
  Added Add(std::string_view line);
  const std::deque<Entry>& Entries() const { return entries_; }
  // "text", or "text (3 times)" once it has come again.
  static std::string Shown(const Entry& entry);

 private:
  std::deque<Entry> entries_;
};

}  // namespace plakor
