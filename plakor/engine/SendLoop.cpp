/*
 * Sends one pass of an ad stream. Each section becomes TS packets, the packets are packed into
 * datagrams, and DatagramBatch gathers those datagrams until the pacer wants a pause or the batch
 * is full, then hands them to the sink in one call. The pass first sends the ads the cursor puts
 * first, then walks all ads from the cursor's position. On stop or hand-over it flushes, returns,
 * and leaves the cursor where sending stopped for the next call.
 */
#include "plakor/engine/SendLoop.h"

#include <array>

#include "common/platform/LineSink.h"
#include "common/ts/SectionPacketizer.h"

namespace plakor {
namespace {

constexpr std::size_t kDatagramBytes = kPacketsPerDatagram * ts::kPacketBytes;

// Datagrams made but not yet handed to the sink: all the ones the pacing
// let go at once, so one call carries them.
class DatagramBatch {
 public:
  DatagramBatch(sink::DatagramSink& sink, SendProgress* progress) : sink_(sink), progress_(progress) {}

  // Writes into the datagram under construction. The caller keeps `packet` below
  // kPacketsPerDatagram and calls Close before the batch is full.
  std::span<std::uint8_t, ts::kPacketBytes> PacketPlace(std::size_t packet) {
    return std::span<std::uint8_t, ts::kPacketBytes>(
        buffers_[count_].data() + packet * ts::kPacketBytes, ts::kPacketBytes);
  }
  // The datagram under construction holds `packets` packets and is done.
  void Close(std::size_t packets) {
    views_[count_] = std::span<const std::uint8_t>(buffers_[count_].data(), packets * ts::kPacketBytes);
    ++count_;
  }
  bool Full() const { return count_ == kMaxDatagramsPerCall; }
  void Flush() {
    if (count_ == 0) return;
    // A failed send counts for the pacing like a sent one.
    if (count_ == 1) {
      sink_.SendDatagram(views_[0]);
    } else {
      sink_.SendDatagrams(std::span<const std::span<const std::uint8_t>>(views_.data(), count_));
    }
    // Progress counts datagrams handed over, whether or not the sink succeeded.
    if (progress_ != nullptr) progress_->Sent(count_);
    count_ = 0;
  }

 private:
  sink::DatagramSink& sink_;
  SendProgress* progress_;
  std::array<std::array<std::uint8_t, kDatagramBytes>, kMaxDatagramsPerCall> buffers_{};
  std::array<std::span<const std::uint8_t>, kMaxDatagramsPerCall> views_{};
  std::size_t count_ = 0;
};

}  // namespace

std::uint64_t SendStreamPass(const AdStream& stream, sink::DatagramSink& sink,
                             ts::ContinuityCounter& counter, Pacer& pacer,
                             const PassControl& control, platform::LineSink& status) {
  // A fresh cursor for each call, so this overload keeps no position between passes.
  PassCursor cursor;
  return SendStreamPass(stream, sink, counter, pacer, control, status, cursor);
}

std::uint64_t SendStreamPass(const AdStream& stream, sink::DatagramSink& sink,
                             ts::ContinuityCounter& counter, Pacer& pacer,
                             const PassControl& control, platform::LineSink& status,
                             PassCursor& cursor) {
  const auto stopped = [&control] { return control.stop.load(std::memory_order_relaxed); };
  const auto handedOver = [&control] {
    return control.handOver != nullptr && control.handOver->load(std::memory_order_acquire);
  };
  DatagramBatch batch(sink, control.progress);
  std::uint64_t sent = 0;
  // Sends the slot's sections from `from`; returns the first one not sent.
  const auto sendSlot = [&](const AdSlot& slot, int from) {
    if (from == 0) status.AddLine(slot.statusLine);
    int k = from;
    // Stop and hand-over are checked only between sections. The repetition loop checks stop alone,
    // so a hand-over never cuts into a section's three repetitions.
    for (; k < slot.SectionCount() && !stopped() && !handedOver(); ++k) {
      // Sections shared with the store before carry its version until now.
      const std::span<const std::uint8_t> section = slot.sections->Stamped(k, stream.settings.version);
      for (int repetition = 0; repetition < kRepetitions && !stopped(); ++repetition) {
        ts::SectionPacketizer packets(section, stream.settings.pid, counter);
        std::size_t filled = 0;
        while (!packets.Done()) {
          packets.WriteNext(batch.PacketPlace(filled));
          ++filled;
          // A datagram closes at three packets or at the section's end, so a section of 7 packets
          // goes out as datagrams of 3, 3 and 1, and sections never share one.
          if (filled == kPacketsPerDatagram || packets.Done()) {
            batch.Close(filled);
            ++sent;
            filled = 0;
            const bool nextIsDue = pacer.CountAndCheckDue();
            // While datagrams are already due, they pile up in the batch, up to
            // kMaxDatagramsPerCall, so that one call sends them together. Before a wait,
            // everything made so far goes out.
            if (!nextIsDue || batch.Full()) batch.Flush();
            if (!nextIsDue) pacer.WaitUntilDue();
          }
        }
      }
    }
    return k;
  };
  pacer.StartPass();
  // First the ads the cursor lists, by index into stream.ads, resuming inside an ad at
  // firstSection.
  while (cursor.firstDone < cursor.first.size()) {
    if (stopped() || handedOver()) {
      batch.Flush();
      return sent;
    }
    const std::size_t i = cursor.first[cursor.firstDone];
    const AdSlot& slot = stream.ads[i];
    if (slot.loaded) {
      cursor.firstSection = sendSlot(slot, cursor.firstSection);
      // Fewer sections than the slot holds means a stop or a hand-over interrupted it. The cursor
      // keeps that place.
      if (cursor.firstSection < slot.SectionCount()) {
        batch.Flush();
        return sent;
      }
    }
    ++cursor.firstDone;
    cursor.firstSection = 0;
  }
  for (; cursor.ad < stream.ads.size(); ++cursor.ad, cursor.section = 0) {
    if (stopped() || handedOver()) {
      batch.Flush();
      return sent;
    }
    const AdSlot& slot = stream.ads[cursor.ad];
    if (!slot.loaded) continue;
    cursor.section = sendSlot(slot, cursor.section);
    if (cursor.section < slot.SectionCount()) {
      batch.Flush();
      return sent;
    }
  }
  batch.Flush();
  // Only a pass that ran to its end while no stop was set starts the cursor over; a stopped one
  // keeps its place.
  if (!stopped()) cursor.Restart();
  return sent;
}

}  // namespace plakor
