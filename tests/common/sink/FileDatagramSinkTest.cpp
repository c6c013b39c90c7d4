/*
 * Checks that the file sink writes each datagram straight after the one before, with nothing in
 * between, and that a path it cannot open makes every call fail.
 */
#include "common/sink/FileDatagramSink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace sink {
namespace {

TEST(FileDatagramSink, WritesDatagramsBackToBack) {
  const auto path = std::filesystem::path(testing::TempDir()) / "sink_test.ts";
  {
    FileDatagramSink file(path.string());
    ASSERT_TRUE(file.IsOpen());
    const std::vector<std::uint8_t> a(376, 1), b(188, 2);
    EXPECT_EQ(file.SendDatagram(a), 376);
    EXPECT_EQ(file.SendDatagram(b), 188);
    EXPECT_TRUE(file.Close());
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  // 376 + 188 = 564 bytes; byte 375 is the last of the first datagram and byte 376 the first of
  // the second.
  ASSERT_EQ(bytes.size(), 564u);
  EXPECT_EQ(bytes[375], 1);
  EXPECT_EQ(bytes[376], 2);
  std::filesystem::remove(path);
}

TEST(FileDatagramSink, UnwritablePathIsReported) {
  FileDatagramSink file("/nonexistent-folder/x.ts");
  EXPECT_FALSE(file.IsOpen());
  const std::vector<std::uint8_t> a(188, 1);
  // Once opening has failed, a send returns -1 and Close returns false.
  EXPECT_EQ(file.SendDatagram(a), -1);
  EXPECT_FALSE(file.Close());
}

}  // namespace
}  // namespace sink
