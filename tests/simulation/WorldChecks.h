#pragma once

// The invariants both worlds hold their data folder and their air to after
// every step, each counted in `checks`; the first that fails is returned.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tests/simulation/FileModel.h"
#include "tests/simulation/Simulation.h"

namespace sim {

std::optional<CheckFailure> Failure(std::string check, std::string message);

// An operator's save made by a step: what the file held before it, the
// lines it was asked to change, and whether the program said it saved.
struct SaveExpectation {
  std::string before;
  std::function<bool(const std::string&)> mayChange;
  bool saved = false;
  std::string what;
};

// How a save's lines are compared: as they are, or with their INI section,
// so a line moved to another section counts as lost.
enum class LineScope { kPlain, kIniSection };

// Nothing written through a link planted in the data folder.
std::optional<CheckFailure> CheckNothingWrittenOutside(const PlantedLinks& links, std::uint64_t& checks);

// No version went out with two contents; `air` is what the boxes received.
template <typename Air>
std::optional<CheckFailure> CheckOneContentPerVersion(Air& air, std::uint64_t& checks) {
  ++checks;
  if (air.VersionConflicts() > 0) return Failure("one-content-per-version", air.FirstConflict());
  return std::nullopt;
}

// The step's save, if any, changed what it was asked to change, or nothing
// when it was refused; the file saved becomes the `known` one.
std::optional<CheckFailure> CheckSaveKeepsLines(std::optional<SaveExpectation>& save, const std::string& path,
                                                LineScope scope, std::optional<std::string>& known,
                                                std::uint64_t& checks);

// The file is still the `known` one: nothing wrote it unasked. A change is
// named by its first differing line and then taken as known.
std::optional<CheckFailure> CheckNothingWrittenUnasked(const std::string& path, std::optional<std::string>& known,
                                                       std::uint64_t& checks);

}  // namespace sim
