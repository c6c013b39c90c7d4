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
                             const PassControl& control, platform::LineSink* status) {
  const auto stopped = [&control] { return control.stop.load(std::memory_order_relaxed); };
  const auto handedOver = [&control] {
    return control.handOver != nullptr && control.handOver->load(std::memory_order_acquire);
  };
  DatagramBatch batch(sink, control.progress);
  std::uint64_t sent = 0;
  pacer.StartPass();
  for (const AdSlot& slot : stream.ads) {
    if (stopped() || handedOver()) break;
    if (!slot.loaded) continue;
    if (status != nullptr) status->AddLine(slot.statusLine);
    for (int k = 0; k < slot.SectionCount() && !stopped() && !handedOver(); ++k) {
      const std::span<const std::uint8_t> section = slot.Section(k);
      for (int repetition = 0; repetition < kRepetitions && !stopped(); ++repetition) {
        ts::SectionPacketizer packets(section, stream.settings.pid, counter);
        std::size_t filled = 0;
        while (!packets.Done()) {
          packets.WriteNext(batch.PacketPlace(filled));
          ++filled;
          if (filled == kPacketsPerDatagram || packets.Done()) {
            batch.Close(filled);
            ++sent;
            filled = 0;
            const bool nextIsDue = pacer.CountAndCheckDue();
            if (!nextIsDue || batch.Full()) batch.Flush();
            if (!nextIsDue) pacer.WaitUntilDue();
          }
        }
      }
    }
  }
  batch.Flush();
  return sent;
}

}  // namespace plakor
