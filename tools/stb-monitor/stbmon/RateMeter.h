#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace stbmon {

// Datagrams and bytes per second of receive time, counted two ways: the
// bytes on the wire, and the way the ad sender paces itself (every datagram
// as a full one of three packets). The per-second history rolls: a probe
// left running keeps the latest kMaxSeconds.
class RateMeter {
 public:
  static constexpr std::size_t kSenderDatagramBytes = 564;  // three packets
  static constexpr std::size_t kMaxSeconds = 24 * 3600;      // per-second history kept
  static constexpr double kKiloByte = 1024.0;
  static constexpr std::int64_t kMsPerSecond = 1000;

  struct Second {
    std::uint64_t datagrams = 0;
    std::uint64_t bytes = 0;
  };

  // Times are milliseconds on a steady clock. Seconds count from Start(),
  // or from the first datagram when Start() was not called.
  void Start(std::int64_t nowMs);
  void Add(std::size_t datagramBytes, std::int64_t nowMs);
  // Makes the seconds up to `nowMs` exist, empty ones included.
  void AdvanceTo(std::int64_t nowMs);

  bool Started() const { return startMs_ >= 0; }
  // Whole seconds since the start that are over.
  std::size_t CompletedSeconds() const;
  // The seconds kept: Seconds()[i] is second FirstKeptSecond() + i.
  const std::deque<Second>& Seconds() const { return seconds_; }
  std::size_t FirstKeptSecond() const { return firstKept_; }
  // Second `index` since the start; empty when it is no longer kept or not yet there.
  Second At(std::size_t index) const;
  // The last `count` completed seconds added up (fewer at the start).
  Second LastSeconds(std::size_t count) const;
  // Wire bytes per second over the last `count` completed seconds; 0 before one is over.
  double RecentBytesPerSecond(std::size_t count) const;

  std::uint64_t TotalDatagrams() const { return totalDatagrams_; }
  std::uint64_t TotalBytes() const { return totalBytes_; }
  // From the first datagram to the latest time seen, at least 1 ms.
  double ElapsedSeconds() const;
  double DatagramsPerSecond() const;
  double WireKiloBytesPerSecond() const;
  double SenderKiloBytesPerSecond() const;

  static double WireKiloBytes(const Second& s) { return static_cast<double>(s.bytes) / kKiloByte; }
  static double SenderKiloBytes(const Second& s) {
    return static_cast<double>(s.datagrams * kSenderDatagramBytes) / kKiloByte;
  }

 private:
  std::size_t CurrentIndex() const;

  std::int64_t startMs_ = -1;
  std::int64_t latestMs_ = -1;
  std::deque<Second> seconds_;
  std::size_t firstKept_ = 0;
  std::uint64_t totalDatagrams_ = 0;
  std::uint64_t totalBytes_ = 0;
};

}  // namespace stbmon
