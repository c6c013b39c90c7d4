#pragma once

#include <string>

namespace platform {

// Folder of the running executable (from /proc/self/exe), without a
// trailing '/'. Each program keeps its data file there unless told otherwise.
// Empty when it cannot be found.
std::string ExecutableDirectory();

// Joins a folder and a file name with one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
