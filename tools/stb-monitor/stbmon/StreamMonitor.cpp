/*
 * Turns a transport stream into what a set-top box would make of it, reporting each departure from
 * the expected form as a fault. Input arrives three ways: whole datagrams from the network
 * (FeedDatagram), single packets of a TS file (FeedFilePacket), or raw bytes that the SyncScanner
 * cuts into packets through ByteInput (FeedBytes, FinishBytes). All three meet in FeedPacket,
 * which checks the header and continuity and then feeds the PID's reassembler. HandleSection
 * checks each finished section's CRC, passes it to the ad or channel decoder and the version
 * history, and records it in both SectionTiming objects. nowTick_ is the shared timing clock:
 * receive nanoseconds on the network, rebuilt sender datagrams for a file; TimingTickSeconds turns
 * ticks into seconds. CheckTexts and CheckSomethingReceived are meant to run once, after all
 * input.
 */
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "tools/stb-monitor/stbmon/ChannelSection.h"
#include "tools/stb-monitor/stbmon/Printf.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/LongSectionHeader.h"
#include "common/ts/Section.h"

namespace stbmon {
namespace {

// The payload handed to the reassembler starts right after this header; that holds only because
// FeedPacket first requires adaptation_field_control 1, so there is no adaptation field.
constexpr std::size_t kHeaderBytes = 4;

// The PID is 13 bits: the low five bits of byte 1 followed by byte 2, e.g. bytes 0x41 0x00 give
// 0x0100.
std::uint16_t PidOf(std::span<const std::uint8_t> p) {
  return static_cast<std::uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
}
// payload_unit_start_indicator: a section (or its pointer_field) starts in this packet's payload.
bool UnitStart(std::span<const std::uint8_t> p) { return (p[1] & 0x40) != 0; }

// What an ad section carries for the ad itself: all but the version and the
// ad count, which change with every edit of any ad.
std::uint32_t AdContentFingerprint(std::span<const std::uint8_t> section) {
  constexpr std::size_t kVersionByte = ts::kVersionByteOffset;
  constexpr std::size_t kLastAdIndexByte = 13;
  // The trailing CRC is left out because it changes whenever the version byte does.
  std::vector<std::uint8_t> copy(section.begin(), section.end() - ts::kCrcBytes);
  // The guard leaves sections of 13 bytes or fewer unchanged instead of writing past their end.
  if (copy.size() > kLastAdIndexByte) copy[kVersionByte] = copy[kLastAdIndexByte] = 0;
  return ts::ComputeCrc32Mpeg2(copy);
}

}  // namespace

StreamMonitor::StreamMonitor(MonitorOptions options)
    : options_(options), ads_(options.adPid), channels_(options.channelPid) {
  // -1 marks a PID with no packet yet, so CheckContinuity accepts whatever counter the first
  // packet of any PID carries.
  lastCounter_.fill(-1);
  // When both tables share a PID, the larger ad bound applies to it.
  tracks_.try_emplace(options_.adPid, PidTrack{SectionReassembler(options_.adPid, kMaxAdSectionBytes)});
  // When channelPid equals adPid, this try_emplace does nothing and the ad reassembler from the
  // line above is kept.
  tracks_.try_emplace(options_.channelPid, PidTrack{SectionReassembler(
                                               options_.channelPid, ChannelSection::kMaxSectionBytes)});
}

// Null means the PID is neither the ad PID nor the channel PID; FeedPacket reports it as
// unexpected, and the other callers then skip the reassembler context.
StreamMonitor::PidTrack* StreamMonitor::TrackOf(std::uint16_t pid) {
  const auto it = tracks_.find(pid);
  return it == tracks_.end() ? nullptr : &it->second;
}

// Every fault raised through here is Severity::kFault; CheckTexts adds its warnings to faults_
// directly.
void StreamMonitor::Report(FaultKind kind, int pid, const PacketLocation& where, std::string message,
                           int tableId, int sectionNumber) {
  faults_.Add(Fault{kind, Severity::kFault, pid, tableId, sectionNumber, where, std::move(message)});
}

// Both meters are started and advanced together so that the ad meter's seconds line up with the
// overall meter's.
void StreamMonitor::StartClock(std::int64_t nowMs) {
  rate_.Start(nowMs);
  adRate_.Start(nowMs);
}

void StreamMonitor::AdvanceTo(std::int64_t nowMs) {
  rate_.AdvanceTo(nowMs);
  adRate_.AdvanceTo(nowMs);
}

// Hands what the scanner finds in a byte stream to the monitor.
class StreamMonitor::ByteInput final : public SyncScanner::Handler {
 public:
  // A ByteInput is built for each FeedBytes or FinishBytes call and holds only a reference, so all
  // lasting state stays in the monitor and its scanner.
  explicit ByteInput(StreamMonitor& monitor) : monitor_(monitor) {}
  void OnPacket(std::span<const std::uint8_t, ts::kPacketBytes> packet, std::int64_t offset) override {
    monitor_.FeedFilePacket(packet, offset);
  }
  void OnSyncLoss(const SyncScanner::Loss& loss) override {
    PacketLocation where;
    where.packetIndex = static_cast<std::int64_t>(monitor_.packets_);
    where.fileOffset = loss.lostAt;
    // Skipped bytes count into bytes_ but not into packets_, so the byte total still matches the
    // input.
    monitor_.bytes_ += static_cast<std::uint64_t>(loss.skipped);
    std::string message = Printf("sync lost at byte offset %lld: no sync byte 0x47 where a packet "
                                 "should start; ", static_cast<long long>(loss.lostAt));
    // A negative regainedAt means the scanner reached the end without finding sync again.
    if (loss.regainedAt >= 0) {
      message += Printf("regained at byte offset %lld, %lld byte(s) skipped",
                        static_cast<long long>(loss.regainedAt), static_cast<long long>(loss.skipped));
    } else {
      message += Printf("not regained before the end, %lld byte(s) skipped",
                        static_cast<long long>(loss.skipped));
    }
    monitor_.Report(FaultKind::kSyncByte, -1, where, std::move(message));
  }
  // Called by the scanner for trailing bytes too few to make a packet.
  void OnTail(std::size_t bytes, std::int64_t offset) override {
    monitor_.FeedTruncatedTail(bytes, offset);
  }

 private:
  StreamMonitor& monitor_;
};

// May be called repeatedly with pieces of any size; the scanner carries a partial packet over to
// the next call.
void StreamMonitor::FeedBytes(std::span<const std::uint8_t> bytes) {
  ByteInput input(*this);
  byteScanner_.Feed(bytes, input);
}

// Flushes the scanner; leftover bytes come back through OnTail as one truncated-packet fault.
void StreamMonitor::FinishBytes() {
  ByteInput input(*this);
  byteScanner_.Finish(input);
}

namespace {

// Where the whole packets of a ragged datagram start: the placement of
// non-overlapping packets at sync bytes that holds the most packets, and of
// those the one where most packets are followed by a sync byte or the end.
std::vector<std::size_t> PacketsInRaggedDatagram(std::span<const std::uint8_t> datagram) {
  // Dynamic programming from the end: best[i] is the top score for bytes i..n, and take[i] says
  // whether a packet starting at i gives it.
  const std::size_t n = datagram.size();
  constexpr int kPacketScore = 2;  // one more packet outweighs any confirmation
  // best[n] stays 0: an empty tail holds no packets.
  std::vector<int> best(n + 1, 0);
  std::vector<bool> take(n + 1, false);
  // Counts i down from n-1 to 0 without underflowing the unsigned index.
  for (std::size_t i = n; i-- > 0;) {
    best[i] = best[i + 1];
    const std::size_t next = i + ts::kPacketBytes;
    // A position without a sync byte, or with fewer than 188 bytes left, can only be skipped.
    if (datagram[i] != ts::kSyncByte || next > n) continue;
    const bool confirmed = next == n || datagram[next] == ts::kSyncByte;
    const int score = kPacketScore + (confirmed ? 1 : 0) + best[next];
    // The comparison is strict, so on a tie the skip wins and take[i] stays false.
    if (score > best[i]) {
      best[i] = score;
      take[i] = true;
    }
  }
  std::vector<std::size_t> offsets;
  // Walking forward along the take marks reproduces the best placement, e.g. 378 bytes with 2
  // stray bytes in front and sync bytes at 2 and 190: both packets are confirmed and score 3 each,
  // so best[2] is 6 and the offsets are 2 and 190.
  for (std::size_t i = 0; i < n;) {
    if (take[i]) {
      offsets.push_back(i);
      i += ts::kPacketBytes;
    } else {
      ++i;
    }
  }
  return offsets;
}

}  // namespace

// Lists only PIDs whose reassembler reports a mid-section join, each with the packets it skipped.
std::map<std::uint16_t, std::uint64_t> StreamMonitor::JoinedMidSection() const {
  std::map<std::uint16_t, std::uint64_t> joined;
  for (const auto& [pid, track] : tracks_) {
    if (track.reassembler.JoinedMidSection()) joined[pid] = track.reassembler.JoinSkippedPackets();
  }
  return joined;
}

void StreamMonitor::FeedDatagram(std::span<const std::uint8_t> datagram, std::int64_t nowMs,
                                 std::int64_t receivedNs, DatagramSource source) {
  const auto index = static_cast<std::int64_t>(datagrams_++);
  // On the network a tick is always a nanosecond: the kernel stamp when given, or else the
  // steady-clock milliseconds scaled, which matches the 1e-9 in TimingTickSeconds.
  nowTick_ = receivedNs >= 0 ? receivedNs : nowMs * 1'000'000;
  lastDatagramTick_ = nowTick_;
  bytes_ += datagram.size();
  // Every datagram counts for rate_; adRate_ is only advanced here and gets the bytes below, when
  // the datagram's first packet is on the ad PID.
  rate_.Add(datagram.size(), nowMs);
  adRate_.AdvanceTo(nowMs);

  PacketLocation where;
  where.datagramIndex = index;
  where.packetIndex = static_cast<std::int64_t>(packets_);
  where.receivedNs = receivedNs;
  where.sender = source;
  where.second = static_cast<std::int64_t>(rate_.CompletedSeconds());
  std::vector<std::size_t> offsets;
  // An empty datagram also goes this way: it yields no offsets and a fault reporting 0 whole
  // packets.
  if (datagram.empty() || datagram.size() % ts::kPacketBytes != 0) {
    // Stray bytes: one fault for the datagram, and the whole packets it
    // still holds are read where their sync bytes are.
    offsets = PacketsInRaggedDatagram(datagram);
    Report(FaultKind::kDatagramSize, -1, where,
           Printf("datagram of %zu bytes, expected a multiple of 188 (%zu whole packet(s) found in "
                  "it, %zu stray byte(s))",
                  datagram.size(), offsets.size(), datagram.size() - offsets.size() * ts::kPacketBytes));
  } else {
    // A multiple of 188 is cut at fixed steps without looking for sync bytes; FeedPacket checks
    // each one.
    for (std::size_t at = 0; at < datagram.size(); at += ts::kPacketBytes) offsets.push_back(at);
  }
  const std::size_t count = offsets.size();
  // Too many packets is one fault, but every packet is still read.
  if (count > kMaxPacketsPerDatagram) {
    Report(FaultKind::kDatagramTooLarge, -1, where,
           Printf("datagram of %zu packets, expected 1 to %zu", count, kMaxPacketsPerDatagram));
  }
  // Stays -1 when the first packet is untrusted; the PID-mixing check below then never fires for
  // this datagram.
  int firstPid = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const auto packet = datagram.subspan(offsets[i]).first<ts::kPacketBytes>();
    where.packetIndex = static_cast<std::int64_t>(packets_);
    where.packetInDatagram = static_cast<int>(i);
    const PacketUse use = FeedPacket(packet, where, nowMs);
    // A bad sync byte makes the PID unreadable, so the packet takes no part in the checks below.
    if (use == PacketUse::kUntrusted) continue;
    const std::uint16_t pid = PidOf(packet);
    // The first packet's PID decides the whole datagram: its full size goes to the ad rate and its
    // sender is noted, even when that packet was a dropped duplicate.
    if (i == 0) {
      firstPid = pid;
      if (pid == options_.adPid) adRate_.Add(datagram.size(), nowMs);
      if (source.Known()) NoteSender(pid, source, where, nowMs);
    } else if (use == PacketUse::kDuplicate) {
      continue;
    } else if (pid != firstPid && firstPid >= 0) {
      Report(FaultKind::kDatagramMixesSections, pid, where,
             Printf("packet of PID 0x%04X in a datagram that began with PID 0x%04X", pid,
                    static_cast<unsigned>(firstPid)));
    } else if (UnitStart(packet)) {
      Report(FaultKind::kDatagramMixesSections, pid, where,
             Printf("section start in place %zu of its datagram, expected a section to begin a "
                    "datagram", i));
    }
  }
}

void StreamMonitor::FeedFilePacket(std::span<const std::uint8_t, ts::kPacketBytes> packet,
                                   std::int64_t fileOffset) {
  PacketLocation where;
  where.packetIndex = static_cast<std::int64_t>(packets_);
  where.fileOffset = fileOffset;
  bytes_ += packet.size();
  // File timing starts at tick 0 with the first packet, so both SectionTimings join there.
  if (!fileInput_) {
    fileInput_ = true;
    timing_.Join(0);
    passTiming_.Join(0);
  }
  const bool start = (packet[1] & 0x40) != 0;
  // Rebuilds the sender's datagrams: a section start or a fourth packet opens the next one, e.g.
  // packets S,c,c,c,S fall in datagrams 0,0,0,1,2; the first packet never opens one.
  if (packets_ > 0 && (start || packetsInFileDatagram_ >= static_cast<int>(kMaxPacketsPerDatagram))) {
    ++fileDatagrams_;
    packetsInFileDatagram_ = 0;
  }
  ++packetsInFileDatagram_;
  // For a file a tick is one rebuilt datagram; TimingTickSeconds gives its length in seconds.
  nowTick_ = fileDatagrams_;
  // -1 for nowMs: a file has no wall-clock time for the pass timer.
  FeedPacket(packet, where, -1);
}

void StreamMonitor::FeedTruncatedTail(std::size_t bytes, std::int64_t fileOffset) {
  PacketLocation where;
  where.packetIndex = static_cast<std::int64_t>(packets_);
  where.fileOffset = fileOffset;
  // The partial packet counts toward bytes_ but not packets_.
  bytes_ += bytes;
  Report(FaultKind::kTruncatedPacket, -1, where,
         Printf("input ends %zu bytes into a packet, expected whole 188-byte packets", bytes));
}

bool StreamMonitor::CheckContinuity(std::uint16_t pid,
                                    std::span<const std::uint8_t, ts::kPacketBytes> packet,
                                    const PacketLocation& where) {
  // The counter is the low four bits of byte 3, so 0 to 15; previous is -1 before the PID's first
  // packet.
  const auto counter = static_cast<std::int8_t>(packet[3] & 0x0F);
  const std::int8_t previous = lastCounter_[pid];
  // Updated before any check, so the next packet is compared with this one whatever the outcome.
  lastCounter_[pid] = counter;
  LastPacket& last = lastPacket_[pid];
  // A byte-for-byte repeat of the PID's previous packet; false for a PID's first packet.
  const bool repeatsLast = previous >= 0 && std::equal(packet.begin(), packet.end(), last.bytes.begin());
  const bool wasDuplicated = last.duplicated;
  std::copy(packet.begin(), packet.end(), last.bytes.begin());
  // Cleared for the new packet and set again below only when this packet is itself a repeat.
  last.duplicated = false;
  if (previous < 0) return true;
  // The counter wraps, e.g. previous 15 gives expected 0.
  const int expected = (previous + 1) & 0x0F;
  if (counter == expected) return true;

  // ISO/IEC 13818-1: a packet carrying payload may be sent twice in a row,
  // byte for byte with the same continuity_counter; the copy is dropped.
  const bool carriesPayload = (packet[3] & 0x10) != 0;
  if (counter == previous && carriesPayload && repeatsLast) {
    // The first exact repeat is dropped silently; a further one is a fault, dropped too, and the
    // flag stays set so each later copy is reported.
    if (!wasDuplicated) {
      last.duplicated = true;
      ++duplicatesDropped_;
      return false;
    }
    PidTrack* track = TrackOf(pid);
    Report(FaultKind::kDuplicatePacket, pid, where,
           Printf("continuity_counter %d a third time with the same content, expected at most one "
                  "duplicate", counter),
           track ? track->reassembler.ContextTableId() : -1,
           track ? track->reassembler.ContextSectionNumber() : -1);
    last.duplicated = true;
    return false;
  }
  // Same counter without being an exact payload repeat: a fault that also drops the section in
  // progress, but the packet is still read.
  if (counter == previous) {
    PidTrack* track = TrackOf(pid);
    Report(FaultKind::kDuplicatePacket, pid, where,
           Printf("continuity_counter %d repeated with %s, expected %d", counter,
                  carriesPayload ? "different content (not a duplicate)" : "no payload", expected),
           track ? track->reassembler.ContextTableId() : -1,
           track ? track->reassembler.ContextSectionNumber() : -1);
    if (track) track->reassembler.Abort(where, "continuity gap", faults_);
    return true;
  }

  PidTrack* track = TrackOf(pid);
  int tableId = -1;
  int sectionNumber = -1;
  std::string context;
  // Context from the reassembler when it knows the section; otherwise, for a packet starting a
  // section with pointer_field 0, table_id sits at byte 5 and section_number at byte 11.
  if (track && track->reassembler.ContextTableId() >= 0) {
    tableId = track->reassembler.ContextTableId();
    sectionNumber = track->reassembler.ContextSectionNumber();
    context = track->reassembler.InProgress() ? "; inside that section" : "; in a section already dropped";
  } else if (UnitStart(packet) && packet[4] == 0) {
    tableId = packet[5];
    sectionNumber = packet[11];
    context = "; at that section's start";
  }
  if (track && track->lastTableId >= 0) {
    context += Printf("; last whole section on this PID: table_id 0x%02X section %d",
                      static_cast<unsigned>(track->lastTableId), track->lastSectionNumber);
  }
  // Counts the gap modulo 16, e.g. expected 14 and got 1 gives (1-14+16)&15 = 3.
  const int lost = (counter - expected + 16) & 0x0F;
  Report(FaultKind::kContinuity, pid, where,
         Printf("continuity_counter %d, expected %d (%d packet(s) lost or out of order)%s", counter,
                expected, lost, context.c_str()),
         tableId, sectionNumber);
  // The section in progress is aborted, but true is returned so this packet is still fed and may
  // start the next section.
  if (track) track->reassembler.Abort(where, "continuity gap", faults_);
  return true;
}

StreamMonitor::PacketUse StreamMonitor::FeedPacket(
    std::span<const std::uint8_t, ts::kPacketBytes> packet, const PacketLocation& where,
    std::int64_t nowMs) {
  // Counted before any check, so packets with a bad sync byte count too.
  ++packets_;
  if (packet[0] != ts::kSyncByte) {
    Report(FaultKind::kSyncByte, -1, where,
           Printf("sync byte 0x%02X, expected 0x47", static_cast<unsigned>(packet[0])));
    // Nothing else is checked or recorded; the PID's continuity state is left untouched.
    return PacketUse::kUntrusted;
  }
  const std::uint16_t pid = PidOf(packet);
  if (pidPackets_.size() < kPidCount) ++pidPackets_[pid];
  if (packet[1] & 0x80) {
    // Only reported: the packet is still used.
    Report(FaultKind::kTransportError, pid, where, "transport_error_indicator set, expected 0");
  }
  // A dropped duplicate goes no further, so it reaches neither the later header checks nor the
  // reassembler.
  if (!CheckContinuity(pid, packet, where)) return PacketUse::kDuplicate;

  PidTrack* track = TrackOf(pid);
  const unsigned scrambling = (packet[3] >> 6) & 0x03;
  const unsigned adaptation = (packet[3] >> 4) & 0x03;
  // Only clear, payload-only packets are read; anything else drops the section in progress.
  if (scrambling != 0 || adaptation != 1) {
    Report(scrambling != 0 ? FaultKind::kScrambled : FaultKind::kAdaptationField, pid, where,
           Printf("transport_scrambling_control %u, adaptation_field_control %u; expected 0 and 1 "
                  "(clear, payload only)", scrambling, adaptation),
           track ? track->reassembler.ContextTableId() : -1,
           track ? track->reassembler.ContextSectionNumber() : -1);
    if (track) track->reassembler.Abort(where, "unusable packet", faults_);
    return PacketUse::kUsed;
  }
  if (!track) {
    // One fault per unexpected PID, remembered in the bitset for the whole run.
    if (!unexpectedPidReported_[pid]) {
      unexpectedPidReported_[pid] = true;
      Report(FaultKind::kUnexpectedPid, pid, where,
             Printf("packet of PID 0x%04X, expected the ad PID 0x%04X or the channel PID 0x%04X",
                    pid, options_.adPid, options_.channelPid));
    }
    return PacketUse::kUsed;
  }
  const auto completed = track->reassembler.Feed(std::span<const std::uint8_t>(packet).subspan(kHeaderBytes),
                                                 UnitStart(packet), where, faults_);
  if (completed) HandleSection(pid, *track, *completed, nowMs);
  return PacketUse::kUsed;
}

void StreamMonitor::HandleSection(std::uint16_t pid, PidTrack& track, const CompletedSection& section,
                                  std::int64_t nowMs) {
  ++sections_;
  const auto bytes = section.bytes;
  // The reassembler hands over whole sections of at least a long header.
  const ts::LongSectionHeader header = ts::LongSectionHeader::ReadFrom(bytes).value_or(ts::LongSectionHeader{});
  const int tableId = header.tableId;
  const int sectionNumber = header.sectionNumber;
  // Recorded before the CRC check, so the continuity message names the last whole section even
  // when it was bad.
  track.lastTableId = tableId;
  track.lastSectionNumber = sectionNumber;
  // CRC-32/MPEG-2 over a whole section, its own CRC included, is 0 when intact.
  if (ts::ComputeCrc32Mpeg2(bytes) != 0) {
    ++badSections_;
    const auto body = bytes.first(bytes.size() - ts::kCrcBytes);
    Report(FaultKind::kCrc, pid, section.start,
           Printf("CRC_32 0x%08X in the section, computed 0x%08X over its %zu bytes",
                  ts::ReadBigEndian32(&bytes[bytes.size() - ts::kCrcBytes]),
                  ts::ComputeCrc32Mpeg2(body), bytes.size()),
           tableId, sectionNumber);
    // A section with a bad CRC is neither decoded nor timed.
    return;
  }
  // Only reported: the section is still used.
  if ((bytes[1] & 0xF0) != 0xF0) {
    Report(FaultKind::kSectionHeader, pid, section.start,
           Printf("byte 1 is 0x%02X, expected section_syntax_indicator 1, private_indicator 1 and "
                  "reserved bits 11 (0xF0 | length bits 11-8)", static_cast<unsigned>(bytes[1])),
           tableId, sectionNumber);
  }
  if (pid == options_.channelPid && tableId == ChannelSection::kTableId) {
    if (bytes.size() > ChannelSection::kMaxSectionBytes) {
      Report(FaultKind::kSectionLength, pid, section.start,
             Printf("channel table section of %zu bytes, expected at most %zu", bytes.size(),
                    ChannelSection::kMaxSectionBytes),
             tableId, sectionNumber);
    }
    // The channel decoder takes the raw bytes; the section is parsed again here for the version
    // history.
    channels_.Add(bytes, section.start, faults_);
    {
      const ChannelSection parsed = ParseChannelSection(bytes);
      if (const auto conflict = versions_.ChannelSection(header.version, header.sectionNumber,
                                                         parsed.channels, nowTick_)) {
        Report(FaultKind::kRepeatMismatch, pid, section.start, conflict->message, tableId, sectionNumber);
      }
    }
    // Channel sections are not taken as back-to-back copies (false), unlike ad sections.
    timing_.Arrive(SectionTiming::kChannelTableKey, header.version, header.sectionNumber,
                   header.lastSectionNumber, nowTick_, false);
    passTiming_.Arrive(SectionTiming::kChannelTableKey, header.version, header.sectionNumber,
                       header.lastSectionNumber, nowTick_, false);
    lastChannelTick_ = nowTick_;
    // The channel table's clock is needed only to measure a file's rate.
    if (fileInput_) NoteChannelClock(bytes);
    return;
  }
  if (pid == options_.adPid && tableId <= AdTableDecoder::kMaxTableId) {
    ads_.Add(bytes, section.start, faults_);
    if (const auto conflict = versions_.AdSection(header.version, tableId, header.sectionNumber,
                                                  header.lastSectionNumber, AdContentFingerprint(bytes),
                                                  nowTick_)) {
      Report(FaultKind::kRepeatMismatch, pid, section.start, conflict->message, tableId, sectionNumber);
    }
    // Observe is keyed by table_id << 8 | section_number; a change in Passes() marks the start of
    // a new ad pass.
    const std::uint64_t passes = adPass_.Passes();
    adPass_.Observe(static_cast<std::uint32_t>(tableId << 8 | sectionNumber), nowMs,
                    section.start.packetIndex, nowTick_);
    if (adPass_.Passes() != passes) {
      // A new pass starts: a box switched on now would wait this long.
      if (const auto all = passTiming_.AllAcquisition()) {
        lastPassAcquisition_ = *all;
        passTiming_.Rejoin(nowTick_);
      }
    }
    timing_.Arrive(tableId, header.version, header.sectionNumber, header.lastSectionNumber,
                   nowTick_, true);
    passTiming_.Arrive(tableId, header.version, header.sectionNumber, header.lastSectionNumber,
                       nowTick_, true);
    lastAdTick_ = nowTick_;
    return;
  }
  // Reached by a table_id above kMaxTableId on the ad PID or any table other than the channel
  // table on the channel PID; the message names the expected range by which PID it came on.
  Report(FaultKind::kUnexpectedTable, pid, section.start,
         Printf("table_id 0x%02X on PID 0x%04X, expected %s", static_cast<unsigned>(tableId), pid,
                pid == options_.channelPid ? "0x40 (channel table)" : "0x00 to 0xFE (ad tables)"),
         tableId, sectionNumber);
}

void StreamMonitor::NoteChannelClock(std::span<const std::uint8_t> section) {
  const ChannelSection parsed = ParseChannelSection(section);
  if (!parsed.time) return;
  const LocalTime& t = *parsed.time;
  std::tm tm{};
  // Only the last two digits of the year are used, giving years 2000 to 2099.
  tm.tm_year = 100 + t.year % 100;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Read as UTC by timegm; only differences between seconds are used.
  const std::int64_t second = static_cast<std::int64_t>(timegm(&tm));
  // Notes a tick only when the second differs from the previous channel section's, paired with the
  // datagram count then.
  if (lastClockSecond_ && *lastClockSecond_ != second) {
    // The clock ticked over between the previous section and this one.
    if (!firstClockTick_) firstClockTick_ = std::pair{second, fileDatagrams_};
    lastClockTick_ = std::pair{second, fileDatagrams_};
  }
  lastClockSecond_ = second;
}

// E.g. first tick (second 1000, datagram 50) and last (1060, 6050) give 6000 / 60 = 100 datagrams
// per second.
std::optional<double> StreamMonitor::MeasuredFileDatagramsPerSecond() const {
  if (!firstClockTick_ || !lastClockTick_) return std::nullopt;
  const auto seconds = lastClockTick_->first - firstClockTick_->first;
  const auto datagrams = lastClockTick_->second - firstClockTick_->second;
  // Empty with fewer than two distinct ticks or a clock going backwards.
  if (seconds <= 0 || datagrams <= 0) return std::nullopt;
  return static_cast<double>(datagrams) / static_cast<double>(seconds);
}

std::optional<double> StreamMonitor::TimingTickSeconds() const {
  // Network ticks are nanoseconds; for a file, a given positive rate wins over the one measured
  // from the channel clock.
  if (!fileInput_) return 1e-9;
  if (options_.fileRateKiloBytes && *options_.fileRateKiloBytes > 0) {
    // Seconds per datagram: bytes per sender datagram divided by bytes per second.
    return static_cast<double>(RateMeter::kSenderDatagramBytes) /
           (*options_.fileRateKiloBytes * RateMeter::kKiloByte);
  }
  if (const auto measured = MeasuredFileDatagramsPerSecond()) return 1.0 / *measured;
  return std::nullopt;
}

std::optional<double> StreamMonitor::LastPassAcquisitionSeconds() const {
  const auto tick = TimingTickSeconds();
  if (!tick || !lastPassAcquisition_) return std::nullopt;
  return static_cast<double>(*lastPassAcquisition_) * *tick;
}

std::optional<double> StreamMonitor::PassSeconds(std::int64_t ticks) const {
  const auto tick = TimingTickSeconds();
  // Empty for negative tick counts as well as without a rate.
  if (!tick || ticks < 0) return std::nullopt;
  return static_cast<double>(ticks) * *tick;
}

std::optional<double> StreamMonitor::SecondsAt(std::int64_t tick) const {
  const auto join = timing_.JoinTime();
  // Without a join, seconds are counted from tick 0.
  return PassSeconds(tick - join.value_or(0));
}

void StreamMonitor::NoteSender(std::uint16_t pid, const DatagramSource& source,
                               const PacketLocation& where, std::int64_t nowMs) {
  std::vector<DatagramSource>& seen = senders_[pid];
  // The cap counts senders over all PIDs together; the alternation check below runs even once it
  // is reached.
  if (std::find(seen.begin(), seen.end(), source) == seen.end() && sendersKept_ < kMaxSendersKept) {
    seen.push_back(source);
    ++sendersKept_;
  }
  SenderTurn& turn = senderTurns_[pid];
  // The PID's first known sender only becomes current.
  if (!turn.current.Known()) {
    turn.current = source;
    return;
  }
  if (source == turn.current) return;
  // Only a return to the sender before the current one is a fault (A, B, A); a single change A to
  // B is taken as a restart. Reported at once, then at most every kSecondSenderRepeatMs per PID.
  if (source == turn.previous &&
      (turn.reportedMs < 0 || nowMs - turn.reportedMs >= kSecondSenderRepeatMs)) {
    turn.reportedMs = nowMs;
    Report(FaultKind::kSecondSender, pid, where,
           Printf("PID 0x%04X comes from two senders in turn, %s and %s; a box sees both streams mixed",
                  pid, FormatSource(turn.current).c_str(), FormatSource(source).c_str()));
  }
  turn.previous = turn.current;
  turn.current = source;
}

std::optional<double> StreamMonitor::SecondsSinceLastDatagram() const {
  // lastDatagramTick_ stays -1 until a datagram arrives, as for file input, so this then falls
  // back to the time since joining.
  if (lastDatagramTick_ < 0) return SecondsSinceJoin();
  return PassSeconds(nowTick_ - lastDatagramTick_);
}

std::optional<double> StreamMonitor::SecondsSinceJoin() const {
  const auto join = timing_.JoinTime();
  if (!join) return std::nullopt;
  // Empty until Joined is called or a file's first packet arrives.
  return PassSeconds(nowTick_ - *join);
}

std::optional<double> StreamMonitor::SecondsSinceLastAd() const {
  if (lastAdTick_ < 0) return std::nullopt;
  return PassSeconds(nowTick_ - lastAdTick_);
}

std::optional<double> StreamMonitor::SecondsSinceLastChannel() const {
  if (lastChannelTick_ < 0) return std::nullopt;
  return PassSeconds(nowTick_ - lastChannelTick_);
}

}  // namespace stbmon

namespace stbmon {
namespace {

// Whether the bytes hold non-ASCII text that is well-formed UTF-8: a list
// saved as UTF-8 but sent to boxes that read another code page.
bool LooksLikeUtf8(std::span<const std::uint8_t> bytes) {
  bool nonAscii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t b = bytes[i];
    std::size_t follow = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Two-byte leads run from 0xC2 to 0xDF; 0xC0 and 0xC1 are refused.
    if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
      follow = 1;
    } else if ((b & 0xF0) == 0xE0) {
      follow = 2;
    } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
      follow = 3;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= follow; ++k) {
      // Each following byte must be 10xxxxxx; a sequence cut off at the end also refuses the text.
      if (i + k >= bytes.size() || (bytes[i + k] & 0xC0) != 0x80) return false;
    }
    nonAscii = true;
    i += follow + 1;
  }
  // Pure ASCII gives false: only a text with at least one well-formed multi-byte sequence counts.
  return nonAscii;
}

bool IsUtf8CodePage(std::string_view name) {
  std::string lower;
  for (char c : name) {
    // Drops '-' and '_' and lowercases ASCII, so "UTF-8", "utf_8" and "Utf8" all match.
    if (c != '-' && c != '_') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return lower == "utf8";
}

}  // namespace

void StreamMonitor::CheckTexts(TextDecoder& decoder) {
  const auto check = [&](std::span<const std::uint8_t> bytes, int pid, int tableId,
                         int sectionNumber, const std::string& field) {
    // Decode is called first because LastUndecodable reports on the most recent call.
    const std::string shown = decoder.Decode(bytes);
    std::string why;
    if (decoder.LastUndecodable() > 0) {
      why = Printf("%zu byte(s) are not %s", decoder.LastUndecodable(), decoder.CodePage().c_str());
    } else if (!IsUtf8CodePage(decoder.CodePage()) && LooksLikeUtf8(bytes)) {
      why = "it is UTF-8, not " + decoder.CodePage();
    } else {
      return;
    }
    // Warnings, not faults, and with an empty location: the texts are checked after the stream,
    // not at a packet.
    faults_.Add(Fault{FaultKind::kTextEncoding, Severity::kWarning, pid, tableId, sectionNumber,
                      PacketLocation{},
                      field + " does not decode as " + decoder.CodePage() + " (" + why +
                          "); shown as \"" + shown + "\""});
  };
  for (const auto& [id, table] : ads_.Tables()) {
    if (!table.attributes) continue;
    // Ads are numbered from 1 by table_id, so table_id 0x00 is ad 1.
    const std::string ad = Printf("ad %d (table_id 0x%02X)", id + 1, static_cast<unsigned>(id));
    // Ad texts are attributed to section 0 of their table.
    if (table.attributes->text1) check(*table.attributes->text1, options_.adPid, id, 0, "text1 of " + ad);
    if (table.attributes->text2) check(*table.attributes->text2, options_.adPid, id, 0, "text2 of " + ad);
  }
  if (const auto& table = channels_.Table()) {
    // Each channel name is attributed to the index of the section it came in.
    for (std::size_t s = 0; s < table->sectionChannels.size(); ++s) {
      for (const ChannelEntry& e : table->sectionChannels[s]) {
        check(e.name, options_.channelPid, ChannelSection::kTableId, static_cast<int>(s),
              Printf("name of channel table program %u", e.programNumber));
      }
    }
  }
}

void StreamMonitor::CheckSomethingReceived() {
  // Bytes skipped at a sync loss or a truncated tail count as received, so only input with neither
  // packets nor bytes raises this.
  if (!NothingReceived()) return;
  Report(FaultKind::kNothingReceived, -1, PacketLocation{},
         "nothing received: not a single packet, expected the ad stream and the channel table");
}

}  // namespace stbmon
