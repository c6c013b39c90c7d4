#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tools/stb-monitor/stbmon/AdTableDecoder.h"
#include "tools/stb-monitor/stbmon/ChannelTableDecoder.h"
#include "tools/stb-monitor/stbmon/FaultLog.h"
#include "tools/stb-monitor/stbmon/PassTimer.h"
#include "tools/stb-monitor/stbmon/RateMeter.h"
#include "tools/stb-monitor/stbmon/SectionReassembler.h"
#include "tools/stb-monitor/stbmon/SectionTiming.h"
#include "tools/stb-monitor/stbmon/SyncScanner.h"
#include "tools/stb-monitor/stbmon/TextDecoder.h"
#include "tools/stb-monitor/stbmon/VersionHistory.h"
#include "common/ts/SectionPacketizer.h"
#include "common/ts/StreamPids.h"

namespace stbmon {

struct MonitorOptions {
  std::uint16_t adPid = ts::kDefaultAdPid;
  std::uint16_t channelPid = ts::kChannelTablePid;
  // For a file: the sender's rate in KB/s (564-byte datagrams, as it paces
  // itself) that turns places in the stream into times; unset: measured
  // from the channel table's clock.
  std::optional<double> fileRateKiloBytes;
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

  // One received datagram at `nowMs` (steady clock); `receivedNs` is the
  // kernel's receive time stamp, when known, for the timing figures.
  // `source` is who sent it, when known: a PID fed by two senders in turn is a fault.
  void FeedDatagram(std::span<const std::uint8_t> datagram, std::int64_t nowMs,
                    std::int64_t receivedNs = -1, DatagramSource source = {});
  // The moment the receiver joined the group (on the clock of the receive
  // time stamps): the acquisition times count from here.
  void Joined(std::int64_t ns) {
    timing_.Join(ns);
    passTiming_.Join(ns);
    nowTick_ = ns;
  }
  // Time goes on without traffic (same clock as Joined), for the figures
  // of a silent stream.
  void AdvanceTiming(std::int64_t ns) { nowTick_ = std::max(nowTick_, ns); }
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
  // Repetition and acquisition, from joining; ticks are TimingTickSeconds() long.
  const SectionTiming& Timing() const { return timing_; }
  // Every version change of the ad stream and the channel table.
  const VersionHistory& Versions() const { return versions_; }
  // Seconds from joining to `tick` on the timing clock; empty without a rate.
  std::optional<double> SecondsAt(std::int64_t tick) const;
  // Acquisition of a box switched on at the start of the last full ad pass.
  std::optional<double> LastPassAcquisitionSeconds() const;
  // Ad stream pass times in seconds (last, min, max); empty until one pass.
  std::optional<double> PassSeconds(std::int64_t ticks) const;
  // Seconds per timing tick: 1e-9 on the network; for a file, one sender
  // datagram at the given or measured rate; empty when no rate is known.
  std::optional<double> TimingTickSeconds() const;
  bool TimesFromFile() const { return fileInput_; }
  std::int64_t NowTick() const { return nowTick_; }
  // The ad sender's rate as measured from the channel table's clock (file).
  std::optional<double> MeasuredFileDatagramsPerSecond() const;
  // Seconds since the last good section of the ad stream / channel table,
  // by the latest time seen; empty before the first.
  std::optional<double> SecondsSinceLastAd() const;
  std::optional<double> SecondsSinceLastChannel() const;
  // Seconds since the last datagram / since joining, by the latest time seen.
  std::optional<double> SecondsSinceLastDatagram() const;
  std::optional<double> SecondsSinceJoin() const;
  // Senders seen per PID (network input), at most kMaxSendersKept in all.
  const std::map<std::uint16_t, std::vector<DatagramSource>>& SendersPerPid() const { return senders_; }
  static constexpr std::size_t kMaxSendersKept = 64;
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
  void NoteChannelClock(std::span<const std::uint8_t> section);
  void NoteSender(std::uint16_t pid, const DatagramSource& source, const PacketLocation& where,
                  std::int64_t nowMs);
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
  SectionTiming timing_;
  VersionHistory versions_;
  SectionTiming passTiming_;  // joined afresh at each ad pass start
  std::optional<std::int64_t> lastPassAcquisition_;
  std::int64_t nowTick_ = 0;
  std::int64_t lastAdTick_ = -1;
  std::int64_t lastChannelTick_ = -1;
  std::int64_t lastDatagramTick_ = -1;
  // The sender of each PID's latest datagram and the one before it: a
  // restarted sender changes once, two senders alternate.
  struct SenderTurn {
    DatagramSource current;
    DatagramSource previous;
    std::int64_t reportedMs = -1;  // last second-sender fault, to report it once per kSecondSenderRepeatMs
  };
  static constexpr std::int64_t kSecondSenderRepeatMs = 10'000;
  std::map<std::uint16_t, SenderTurn> senderTurns_;
  std::map<std::uint16_t, std::vector<DatagramSource>> senders_;
  std::size_t sendersKept_ = 0;
  bool fileInput_ = false;
  // Sender datagrams as rebuilt from a file's packets (a section start or a
  // fourth packet opens the next).
  std::int64_t fileDatagrams_ = 0;
  int packetsInFileDatagram_ = 0;
  // Where the channel table's clock ticked over, for the file rate.
  std::optional<std::int64_t> lastClockSecond_;
  std::optional<std::pair<std::int64_t, std::int64_t>> firstClockTick_;  // second, datagram
  std::optional<std::pair<std::int64_t, std::int64_t>> lastClockTick_;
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
