/*
 * Sorts status lines into routine ones and warnings, and keeps each distinct warning once with a
 * repeat count. The warnings sit in a deque capped at kMaxEntries, with the oldest dropped first.
 */
#include "plakor/engine/StatusWarnings.h"

#include <algorithm>

#include "plakor/engine/RunLines.h"

namespace plakor {
namespace {

constexpr std::string_view kSendingLead = "Sending :";
constexpr std::string_view kSendingTail = " ...";
constexpr std::string_view kRunLines[] = {kStartLine, kStopLine};
constexpr std::string_view kSendsAgainLead = "Sending to ";
constexpr std::string_view kSendsAgainTail = " works again";

}  // namespace

bool IsWarningLine(std::string_view line) {
  // Start and stop lines must match exactly, while the sending lines below only need both their
  // lead and their tail.
  if (std::find(std::begin(kRunLines), std::end(kRunLines), line) != std::end(kRunLines)) return false;
  if (line.starts_with(kSendingLead) && line.ends_with(kSendingTail)) return false;
  if (line.starts_with(kSendsAgainLead) && line.ends_with(kSendsAgainTail)) return false;
  // An empty line is never a warning.
  return !line.empty();
}

StatusWarnings::Added StatusWarnings::Add(std::string_view line) {
  const auto same = std::find_if(entries_.begin(), entries_.end(),
                                 [line](const Entry& entry) { return entry.text == line; });
  if (same != entries_.end()) {
    // The count stops at UINT32_MAX instead of wrapping to 0, which would make Shown print "(0
    // times)".
    if (same->count < UINT32_MAX) ++same->count;
    // A repeat keeps its place in the order and reports no drop.
    return {static_cast<std::size_t>(same - entries_.begin()), false};
  }
  const bool full = entries_.size() == kMaxEntries;
  // When the deque is full, every kept index moves down by one. For example, at 500 entries the
  // new line lands at index 499 with droppedOldest true.
  if (full) entries_.pop_front();
  entries_.push_back({std::string(line), 1});
  return {entries_.size() - 1, full};
}

std::string StatusWarnings::Shown(const Entry& entry) {
  if (entry.count == 1) return entry.text;
  return entry.text + " (" + std::to_string(entry.count) + " times)";
}

}  // namespace plakor
