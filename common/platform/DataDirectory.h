#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Where a program keeps its data files when no --data-dir is given.
//
// Run from its own folder (a build tree, an unpacked copy) a program keeps
// its data next to the executable. An installed program cannot: its folder
// belongs to the system. A service (systemd's StateDirectory=, or the
// system user the package makes, whose home is /var/lib/<program>) keeps it
// in its state folder; anyone else in the per-user data folder,
// $XDG_DATA_HOME/<program> (default ~/.local/share/<program>).

// Everything the choice depends on, gathered by the caller.
struct DataDirectoryFacts {
  std::string_view program;           // names the per-user folder: "plakor"
  std::string_view explicitDir;       // --data-dir; empty when not given
  std::string_view executableDir;     // folder of the running executable; may be empty
  bool executableDirWritable = false;  // may this user create files there?
  std::string_view installBinDir;     // where an install puts the programs
  std::string_view xdgDataHome;       // $XDG_DATA_HOME; empty when unset
  std::string_view home;              // $HOME, else the user's home; empty when unknown
  std::string_view stateDirectory;    // $STATE_DIRECTORY (systemd); empty when unset
};

// The system folder of a program's service state: "/var/lib".
inline constexpr std::string_view kServiceStateRoot = "/var/lib";

enum class DataDirectorySource {
  kExplicit,          // --data-dir
  kExecutableFolder,  // next to the executable
  kPerUser,           // $XDG_DATA_HOME/<program> or ~/.local/share/<program>
  kServiceState,      // $STATE_DIRECTORY, or the service user's home /var/lib/<program>
};

struct DataDirectoryChoice {
  std::string path;
  DataDirectorySource source = DataDirectorySource::kExecutableFolder;
};

// The rule, without any I/O. --data-dir always wins. An executable whose
// folder is the install folder or is not writable counts as installed.
// Installed, the first that applies: an absolute $STATE_DIRECTORY (of a
// list, the entry named after the program, else the first); a home that is
// /var/lib/<program> (the home itself, never .local/share below it);
// $XDG_DATA_HOME or $HOME as above. With none of them to go by, the
// executable's folder stays the answer.
DataDirectoryChoice ChooseDataDirectory(const DataDirectoryFacts& facts);

// The choice for this process (executable, environment, install folder
// compiled in), creating nothing: for --help.
DataDirectoryChoice DescribeDataDirectory(std::string_view program, std::string_view explicitDir);

// The folder to use for this run. A per-user or service folder that does not exist yet
// is created, and a line on `notes` says so; a failure to create it is
// reported there too (the run then reports the missing data file).
std::string ResolveDataDirectory(std::string_view program, std::string_view explicitDir,
                                 std::FILE* notes);

}  // namespace platform
