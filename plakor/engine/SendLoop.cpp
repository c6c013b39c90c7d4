#include "engine/SendLoop.h"

#include <array>

#include "platform/LineSink.h"
#include "ts/SectionPacketizer.h"

namespace plakor {

std::uint64_t SendStreamPass(const AdStream& stream, sink::DatagramSink& sink,
                             ts::ContinuityCounter& counter, Pacer& pacer,
                             const std::atomic<bool>& stop, platform::LineSink* status) {
  const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
  std::array<std::uint8_t, kPacketsPerDatagram * ts::kPacketBytes> datagram{};
  std::uint64_t sent = 0;
  pacer.StartPass();
  for (const AdSlot& slot : stream.slots) {
    if (stopped()) break;
    if (!slot.loaded) continue;
    if (status != nullptr) status->AddLine(slot.statusLine);
    for (int k = 0; k < slot.SectionCount() && !stopped(); ++k) {
      const std::span<const std::uint8_t> section = slot.Section(k);
      for (int repetition = 0; repetition < kRepetitions && !stopped(); ++repetition) {
        ts::SectionPacketizer packets(section, stream.settings.pid, counter);
        std::size_t filled = 0;
        while (!packets.Done()) {
          packets.WriteNext(std::span<std::uint8_t, ts::kPacketBytes>(
              datagram.data() + filled * ts::kPacketBytes, ts::kPacketBytes));
          ++filled;
          if (filled == kPacketsPerDatagram || packets.Done()) {
            // A failed send counts for the pacing like a sent one.
            sink.SendDatagram(
                std::span<const std::uint8_t>(datagram.data(), filled * ts::kPacketBytes));
            ++sent;
            filled = 0;
            pacer.AfterDatagram();
          }
        }
      }
    }
  }
  return sent;
}

}  // namespace plakor
