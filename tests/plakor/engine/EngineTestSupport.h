#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/FakeStoppableWait.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace plakor::test {

using Bytes = std::vector<std::uint8_t>;

void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
// Lines joined with CR LF, as the catalogue writes adv_config.ini.
std::string IniText(const std::vector<std::string>& lines);

// A 24-bit BMP of the given pixel size.
Bytes MakeBmp(int width, int height);
// Bytes no picture decoder takes.
Bytes Noise(std::size_t n, std::uint8_t seed = 7);

// One TS packet as received.
struct TsPacket {
  bool start = false;  // payload_unit_start_indicator
  std::uint16_t pid = 0;
  std::uint8_t counter = 0;
  std::array<std::uint8_t, 188> bytes{};
};

// A section put together again from its packets.
struct ReceivedSection {
  Bytes bytes;
  std::size_t firstPacket = 0;  // index into the packet list
  std::size_t packetCount = 0;
};

std::vector<TsPacket> PacketsOf(const std::vector<Bytes>& datagrams);
std::vector<TsPacket> PacketsOf(const Bytes& stream);
std::vector<ReceivedSection> SectionsOf(const std::vector<TsPacket>& packets);

// Waits up to `limit` for `done`; false on time-out (a hang guard).
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return testsupport::WaitUntil(done, limit);
}

}  // namespace plakor::test

namespace plakor::test {

// The catalogue most engine tests share, in `dir`:
//   ad 1: a 10 x 7 BMP (one section) with texts and channels, relative path;
//   ad 2: no section at all (a gap in the numbering);
//   ad 3: a picture that does not exist;
//   ad 4: a read-only file of 7000 undecodable bytes (three sections), absolute path;
//   ad 5: an empty file (announced, nothing sent).
// Sent: tables 0 and 3. `systemExtra` lines go into [system].
void WriteStandardCatalogue(const testsupport::TempDir& dir, const std::vector<std::string>& systemExtra = {});
inline constexpr std::size_t kReadOnlyPictureBytes = 7000;

}  // namespace plakor::test
