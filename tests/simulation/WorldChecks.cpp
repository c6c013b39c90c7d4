/*
 * Holds the checks both worlds run after each step. Each check counts itself in checks and returns
 * the first failure. The save and unasked-write checks also move the caller's known file bytes
 * forward, so a change is judged once and is not reported again.
 */
#include "tests/simulation/WorldChecks.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace sim {
namespace {

std::string FirstDifference(const std::string& known, const std::string& now) {
  const std::vector<std::string> a = SplitLines(known);
  const std::vector<std::string> b = SplitLines(now);
  // Missing lines show as "<end>": if known has three lines and now has two, this gives "'<third
  // line>' became '<end>'".
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<end>";
    const std::string y = i < b.size() ? b[i] : "<end>";
    if (x != y) return "'" + x + "' became '" + y + "'";
  }
  // Reached when the split lines agree even though the bytes differ.
  return "same lines, other bytes";
}

}  // namespace

std::optional<CheckFailure> Failure(std::string check, std::string message) {
  return CheckFailure{std::move(check), std::move(message)};
}

std::optional<CheckFailure> CheckNothingWrittenOutside(const PlantedLinks& links, std::uint64_t& checks) {
  checks += links.Count();
  if (const auto victim = links.WrittenThrough()) {
    return Failure("nothing-written-outside", *victim + " was written through a link");
  }
  return std::nullopt;
}

std::optional<CheckFailure> CheckSaveKeepsLines(std::optional<SaveExpectation>& pending, const std::string& path,
                                                LineScope scope, std::optional<std::string>& known,
                                                std::uint64_t& checks) {
  ++checks;
  if (!pending) return std::nullopt;
  const SaveExpectation save = std::move(*pending);
  pending.reset();
  const std::string after = ReadWhole(path).value_or("");
  // A save that did not report success must leave the file byte for byte as it was.
  if (!save.saved && after != save.before) {
    return Failure("save-keeps-lines", save.what + " was not saved, yet the file changed");
  }
  const auto lines = [scope](const std::string& bytes) {
    return scope == LineScope::kIniSection ? Sectioned(bytes) : bytes;
  };
  // With kIniSection each line carries its section, so a line moved between sections counts as
  // lost.
  const auto lost = LostLines(lines(save.before), lines(after), save.mayChange);
  if (!lost.empty()) return Failure("save-keeps-lines", save.what + " lost the line '" + lost.front() + "'");
  // known moves forward only when the save passes.
  known = after;
  return std::nullopt;
}

std::optional<CheckFailure> CheckNothingWrittenUnasked(const std::string& path, std::optional<std::string>& known,
                                                       std::uint64_t& checks) {
  ++checks;
  const std::optional<std::string> now = ReadWhole(path);
  // Two nullopts compare equal, so a file that was absent and still is counts as unchanged.
  if (now == known) return std::nullopt;
  const std::string difference = FirstDifference(known.value_or(""), now.value_or("<none>"));
  // Taking the new bytes as known means one change is reported once, not on every later step.
  known = now;
  return Failure("nothing-written-unasked", std::filesystem::path(path).filename().string() +
                                                " changed with no operator action: " + difference);
}

}  // namespace sim
