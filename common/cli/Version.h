#pragma once

#include <string>
#include <string_view>

namespace cli {

// The one --version line of every program: the program, the package and its
// version, then the program's own version where it has one, e.g.
// "plakor (headend) 1.1.0, window V1.07".
std::string VersionLine(std::string_view program, std::string_view ownVersion = {});

// The package's version alone, "1.1.0".
std::string_view PackageVersion();

}  // namespace cli
