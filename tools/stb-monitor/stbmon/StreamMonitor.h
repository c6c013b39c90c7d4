#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "stbmon/AdTableDecoder.h"
#include "stbmon/ChannelTableDecoder.h"
#include "stbmon/FaultLog.h"
#include "stbmon/PassTimer.h"
#include "stbmon/RateMeter.h"
#include "stbmon/SectionReassembler.h"
#include "stbmon/SyncScanner.h"
#include "stbmon/TextDecoder.h"
#include "ts/SectionPacketizer.h"

namespace stbmon {

struct MonitorOptions {
  std::uint16_t adPid = 3;
  std::uint16_t channelPid = 0x0010;
};

// Everything a set-top box would make of the input: checks every datagram
// and packet, puts sections together per PID, checks their CRC and hands
// them to the ad table and channel table decoders, and measures the rate.
// Pure: bytes and times in, results out.
class StreamMonitor {
 public:
  static constexpr std::size_t kMaxPacketsPerDatagram = 3;
  static constexpr std::size_t kMaxAdSectionBytes = 3572;  // the ad sender's section buffer
  static constexpr std::size_t kMaxSectionBytes = 4096;    // any other PID (standard limit)
  static constexpr std::size_t kPidCount = 8192;

  explicit StreamMonitor(MonitorOptions options = {});

  // One received datagram at `nowMs` (steady clock).
  void FeedDatagram(std::span<const std::uint8_t> datagram, std::int64_t nowMs);
  // One packet of a TS file that starts at `fileOffset`.
  void FeedFilePacket(std::span<const std::uint8_t, ts::kPacketBytes> packet, std::int64_t fileOffset);
  // The file ended `bytes` bytes into a packet that starts at `fileOffset`.
  void FeedTruncatedTail(std::size_t bytes, std::int64_t fileOffset);
  // Raw bytes of a capture, in pieces of any size: packets are found by
  // their sync bytes, and a loss of sync is one fault. FinishBytes() at the end.
  void FeedBytes(std::span<const std::uint8_t> bytes);
  void FinishBytes();
  // Starts the rate meters' seconds at `nowMs` instead of at the first datagram.
  void StartClock(std::int64_t nowMs);
  // Lets the rate meters close seconds without traffic.
  void AdvanceTo(std::int64_t nowMs);
  // Warns about every text of the tables received that does not decode in
  // the decoder's code page, naming the table and the field. Call it once,
  // at the end.
  void CheckTexts(TextDecoder& decoder);
  // A fault when not a single packet came in (an empty file, a silent group).
  void CheckSomethingReceived();

  const MonitorOptions& Options() const { return options_; }
  const FaultLog& Faults() const { return faults_; }
  const std::map<int, AdTable>& AdTables() const { return ads_.Tables(); }
  const std::optional<ChannelTable>& Channels() const { return channels_.Table(); }
  const RateMeter& Rate() const { return rate_; }
  const RateMeter& AdRate() const { return adRate_; }  // datagrams of the ad PID only
  const PassTimer& AdPass() const { return adPass_; }
  const std::map<std::uint16_t, std::uint64_t>& PacketsPerPid() const { return pidPackets_; }

  std::uint64_t Datagrams() const { return datagrams_; }
  std::uint64_t Packets() const { return packets_; }
  std::uint64_t Bytes() const { return bytes_; }
  std::uint64_t Sections() const { return sections_; }
  std::uint64_t BadSections() const { return badSections_; }
  // PIDs whose first packets continued a section that started before the
  // input did, with the packets skipped: a normal join, not a fault.
  std::map<std::uint16_t, std::uint64_t> JoinedMidSection() const;
  // Repeated packets dropped as the one duplicate a PID may carry.
  std::uint64_t DuplicatesDropped() const { return duplicatesDropped_; }
  // Not a single packet nor byte came in (an empty file, a silent group).
  bool NothingReceived() const { return packets_ == 0 && bytes_ == 0; }

 private:
  struct PidTrack {
    SectionReassembler reassembler;
    int lastTableId = -1;
    int lastSectionNumber = -1;
  };

  // The last packet of a PID, to tell a duplicate from a counter fault.
  struct LastPacket {
    std::array<std::uint8_t, ts::kPacketBytes> bytes{};
    bool duplicated = false;  // its one allowed duplicate has come
  };
  enum class PacketUse {
    kUntrusted,  // the header could not be trusted
    kUsed,
    kDuplicate,  // dropped: a repeat of the previous packet of its PID
  };

  class ByteInput;

  PacketUse FeedPacket(std::span<const std::uint8_t, ts::kPacketBytes> packet,
                       const PacketLocation& where, std::int64_t nowMs);
  // False when the packet is to be dropped (a duplicate).
  bool CheckContinuity(std::uint16_t pid, std::span<const std::uint8_t, ts::kPacketBytes> packet,
                       const PacketLocation& where);
  void HandleSection(std::uint16_t pid, PidTrack& track, const CompletedSection& section,
                     std::int64_t nowMs);
  PidTrack* TrackOf(std::uint16_t pid);
  void Report(FaultKind kind, int pid, const PacketLocation& where, std::string message,
              int tableId = -1, int sectionNumber = -1);

  MonitorOptions options_;
  FaultLog faults_;
  std::map<std::uint16_t, PidTrack> tracks_;  // the PIDs whose sections are read
  AdTableDecoder ads_;
  ChannelTableDecoder channels_;
  RateMeter rate_;
  RateMeter adRate_;
  PassTimer adPass_;
  SyncScanner byteScanner_;
  std::array<std::int8_t, kPidCount> lastCounter_;
  std::bitset<kPidCount> unexpectedPidReported_;
  std::map<std::uint16_t, std::uint64_t> pidPackets_;  // at most kPidCount entries
  std::map<std::uint16_t, LastPacket> lastPacket_;     // at most kPidCount entries
  std::uint64_t duplicatesDropped_ = 0;
  std::uint64_t datagrams_ = 0;
  std::uint64_t packets_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t sections_ = 0;
  std::uint64_t badSections_ = 0;
};

}  // namespace stbmon
