#pragma once

#include <atomic>
#include <cstdint>

#include "engine/AdStream.h"
#include "engine/Pacer.h"
#include "sink/DatagramSink.h"
#include "ts/ContinuityCounter.h"
#include "platform/LineSink.h"

namespace plakor {

constexpr int kRepetitions = 3;         // every section goes out three times in a row
constexpr int kPacketsPerDatagram = 3;  // TS packets per UDP datagram, at most

// Sends the stream once, in wire order: the sent ads by table_id, each
// section three times back to back, its packets grouped into datagrams of up
// to three (never mixing sections or repetitions). Announces each ad with
// its ready-made status line. Checks `stop` before each ad, section and
// repetition; a repetition under way is finished unpaced. No allocation,
// formatting or file access. Returns the number of datagrams handed to `sink`.
std::uint64_t SendStreamPass(const AdStream& stream, sink::DatagramSink& sink,
                             ts::ContinuityCounter& counter, Pacer& pacer,
                             const std::atomic<bool>& stop, platform::LineSink* status);

}  // namespace plakor
