/*
 * Gives the plakor::testing namespace the names WriteBytes and ReadBytes, which pass straight
 * through to testsupport::WriteFile and testsupport::ReadFile.
 */
#pragma once

#include <string>
#include <string_view>

#include "support/TestFiles.h"

namespace plakor::testing {

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  testsupport::WriteFile(path, bytes);
}

inline std::string ReadBytes(const std::string& path) { return testsupport::ReadFile(path); }

}  // namespace plakor::testing
