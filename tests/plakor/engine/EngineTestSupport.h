#pragma once

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/platform/StoppableWait.h"
#include "common/sink/RunSocket.h"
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

inline constexpr std::chrono::seconds kHangBound{20};  // only a hang reaches it

// Every datagram the runs send, in order, with the clock's time it left at
// when a clock is given; it may hold the sending thread at given counts
// until the test lets it go on.
class Air {
 public:
  explicit Air(platform::StoppableWait* clock = nullptr) : clock_(clock) {}

  sink::SocketMaker Factory() {
    return [this](const sink::UdpOptions&, sink::SocketSetup& setup, int& error) {
      setup = sink::SocketSetup::kReady;
      error = 0;
      return std::make_unique<Forward>(*this);
    };
  }
  void HoldAt(std::set<std::size_t> counts) {
    std::lock_guard lock(mutex_);
    holdAt_ = std::move(counts);
  }
  // Waits until the sender is held; the count it is held at.
  std::optional<std::size_t> WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kHangBound, [this] { return held_; })) return std::nullopt;
    return datagrams_.size();
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  std::vector<Bytes> Datagrams() const {
    std::lock_guard lock(mutex_);
    return datagrams_;
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return datagrams_.size();
  }
  // When each datagram left; empty without a clock.
  std::vector<std::chrono::nanoseconds> Times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  class Forward final : public sink::DatagramSink {
   public:
    explicit Forward(Air& air) : air_(air) {}
    int SendDatagram(std::span<const std::uint8_t> d) override {
      std::unique_lock lock(air_.mutex_);
      air_.datagrams_.emplace_back(d.begin(), d.end());
      if (air_.clock_ != nullptr) air_.times_.push_back(air_.clock_->Now());
      if (air_.holdAt_.erase(air_.datagrams_.size()) > 0) {
        air_.held_ = true;
        air_.changed_.notify_all();
        // Bounded: a test that never lets go fails instead of hanging.
        air_.changed_.wait_for(lock, kHangBound, [this] { return !air_.held_; });
      }
      return static_cast<int>(d.size());
    }

   private:
    Air& air_;
  };

  platform::StoppableWait* clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Bytes> datagrams_;
  std::vector<std::chrono::nanoseconds> times_;
  std::set<std::size_t> holdAt_;
  bool held_ = false;
};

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
