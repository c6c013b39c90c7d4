/*
 * Checks that TsFileReader yields a capture one whole packet at a time with its byte offset,
 * reports a trailing partial packet as truncated with its length, then reports the end, and that
 * Open returns an empty string on success but error text for a missing file.
 */
#include "tools/stb-monitor/stbmon/TsFileReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/TempDir.h"

namespace stbmon {
namespace {

class TsFileReaderTest : public testing::Test {
 protected:
  std::string Write(std::size_t bytes) {
    const auto path = dir_.File("capture.ts");
    std::ofstream out(path, std::ios::binary);
    // Every byte of packet i holds i cut to 8 bits, so checking its first and last byte shows each
    // packet came from the right file position, also past the first buffer's worth.
    for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i / ts::kPacketBytes));
    return path;
  }

  testsupport::TempDir dir_{"stbmon-reader"};
};

TEST_F(TsFileReaderTest, ReadsWholePacketsThenReportsTheTail) {
  // More than one buffer's worth, and 100 bytes of a last packet.
  const std::size_t packets = TsFileReader::kBufferPackets + 3;
  TsFileReader reader;
  ASSERT_EQ(reader.Open(Write(packets * ts::kPacketBytes + 100)), "");
  ts::Packet packet{};
  for (std::size_t i = 0; i < packets; ++i) {
    const auto result = reader.Next(packet);
    ASSERT_EQ(result.status, ReadStatus::kPacket) << i;
    EXPECT_EQ(result.offset, static_cast<std::int64_t>(i * ts::kPacketBytes));
    EXPECT_EQ(packet[0], static_cast<std::uint8_t>(i));
    EXPECT_EQ(packet[187], static_cast<std::uint8_t>(i));
  }
  const auto tail = reader.Next(packet);
  EXPECT_EQ(tail.status, ReadStatus::kTruncated);
  EXPECT_EQ(tail.size, 100u);
  EXPECT_EQ(tail.offset, static_cast<std::int64_t>(packets * ts::kPacketBytes));
  // Once the tail has been reported, further calls give kEnd.
  EXPECT_EQ(reader.Next(packet).status, ReadStatus::kEnd);
}

TEST_F(TsFileReaderTest, EmptyAndMissingFiles) {
  TsFileReader reader;
  ASSERT_EQ(reader.Open(Write(0)), "");
  ts::Packet packet{};
  EXPECT_EQ(reader.Next(packet).status, ReadStatus::kEnd);
  EXPECT_NE(reader.Open(dir_.File("missing.ts")), "");
}

}  // namespace
}  // namespace stbmon
