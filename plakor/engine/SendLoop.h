#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "plakor/engine/AdStream.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/PassCursor.h"
#include "common/sink/DatagramSink.h"
#include "common/ts/ContinuityCounter.h"
#include "common/platform/LineSink.h"

namespace plakor {

constexpr int kRepetitions = 3;         // every section goes out three times in a row
constexpr int kPacketsPerDatagram = 3;  // TS packets per UDP datagram, at most
// Datagrams gathered into one system call when the pacing lets several go
// at once (a sender catching up, a rate above what one send per datagram
// reaches); at the rate's own pace each datagram goes out alone.
constexpr std::size_t kMaxDatagramsPerCall = 16;

// Told, on the sending thread, each time datagrams were handed to the sink.
class SendProgress {
 public:
  virtual ~SendProgress() = default;
  virtual void Sent(std::size_t datagrams) = 0;
};

// What a pass looks at besides the stream: the stop request, a request to
// end the pass early at the next section boundary (a new store is ready),
// and who hears of the progress. Only `stop` is required.
struct PassControl {
  const std::atomic<bool>& stop;
  const std::atomic<bool>* handOver = nullptr;
  SendProgress* progress = nullptr;
};

// Sends the stream once, in wire order: the sent ads by table_id, each
// section three times back to back, its packets grouped into datagrams of up
// to three (never mixing sections or repetitions). Announces each ad with
// its ready-made status line. Checks `stop` before each ad, section and
// repetition; a repetition under way is finished unpaced. A hand-over ends
// the pass before the next section, so a section always goes out whole.
// Each section goes out under the store's version: the first time it is
// sent under another than it carries, its version byte and CRC are stamped
// (AdSections::Stamped), so only the sending thread may call it.
// No allocation, formatting or file access. Returns the number of datagrams
// handed to `sink`.
std::uint64_t SendStreamPass(const AdStream& stream, sink::DatagramSink& sink,
                             ts::ContinuityCounter& counter, Pacer& pacer,
                             const PassControl& control, platform::LineSink& status);
// The same from where `cursor` stands: the ads it puts first, then the
// rest of the pass. A hand-over or stop leaves the cursor where the pass
// stopped; a pass that ends restarts it at ad 1.
std::uint64_t SendStreamPass(const AdStream& stream, sink::DatagramSink& sink,
                             ts::ContinuityCounter& counter, Pacer& pacer,
                             const PassControl& control, platform::LineSink& status,
                             PassCursor& cursor);
inline std::uint64_t SendStreamPass(const AdStream& stream, sink::DatagramSink& sink,
                                    ts::ContinuityCounter& counter, Pacer& pacer,
                                    const std::atomic<bool>& stop, platform::LineSink& status) {
  return SendStreamPass(stream, sink, counter, pacer, PassControl{stop}, status);
}

}  // namespace plakor
