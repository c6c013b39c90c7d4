#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace testsupport {

// Writes (creating or truncating) whole files for test fixtures; a failed
// write fails the running test.
void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace testsupport
