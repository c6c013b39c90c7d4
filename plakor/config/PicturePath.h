#pragma once

#include <string>

namespace plakor {

// Where an ad's picture is, as the engine reads it and the editor checks
// it: `path` itself when absolute (or empty), else the data folder joined
// with it.
std::string ResolvePicturePath(const std::string& dataFolder, const std::string& path);

}  // namespace plakor
