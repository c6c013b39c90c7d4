#pragma once

// What the simulation knows of files without the programs' own readers:
// whole-file reads and writes, and the line comparisons of a save.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace sim {

// The file's bytes; none when it is missing or not a regular file.
std::optional<std::string> ReadWhole(const std::string& path);
// Writes in place (no rename), as a plain editor without a temporary file does.
bool WriteInPlace(const std::string& path, const std::string& bytes);
// Writes a temporary file and renames it over, as a careful editor does.
bool WriteReplacing(const std::string& path, const std::string& bytes);

// Puts a symlink at `path` to `victim` outside the data folder, the victim
// holding what `path` held (or a line of its own when there was nothing).
// Returns what the victim holds.
std::string PlantLink(const std::string& path, const std::string& victim);

// Links planted in a data folder by someone who may write it, each to a file
// of its own outside, and the check that nothing was written through them.
class PlantedLinks {
 public:
  // Links `folder`/`name` to a new file outside; says what was done.
  std::string Plant(const std::string& folder, const std::string& name);
  // The first file outside that no longer holds what it held; none when all do.
  std::optional<std::string> WrittenThrough() const;
  std::size_t Count() const { return victims_.size(); }

 private:
  testsupport::TempDir outside_{"sim-outside"};
  std::vector<std::pair<std::string, std::string>> victims_;  // a file elsewhere and what it held
};

// Lines without their CR LF or LF.
std::vector<std::string> SplitLines(const std::string& bytes);
std::string JoinLines(const std::vector<std::string>& lines, const char* end = "\r\n");

// Each line prefixed with the INI section it is in ("[pic-2]text1=x"; "[]"
// before the first header), so a line moved to another section counts as lost.
std::string Sectioned(const std::string& bytes);

// Lines of `before` not in `after` (as a multiset), except those `mayChange`
// accepts: what a save lost that it was not asked to change.
std::vector<std::string> LostLines(const std::string& before, const std::string& after,
                                   const std::function<bool(const std::string& line)>& mayChange);

// Runs `save` in a child process that is killed after this one counted to
// `headStart`, wherever the child is then; returns when it is gone.
void SaveKilledMidway(const std::function<void()>& save, int headStart);

}  // namespace sim
