/*
 * Writes and reads whole files in binary mode for test fixtures; the byte-span writer goes through
 * the string writer without building a string.
 */
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace testsupport {

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the data, so a failed flush also shows in good(); EXPECT_TRUE lets the
  // test run on.
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
