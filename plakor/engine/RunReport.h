#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "plakor/engine/AdStream.h"
#include "plakor/engine/StreamBuilder.h"

namespace plakor {

// Where a run stands, for front ends that tell the operator why nothing goes out.
enum class RunOutcome {
  kNotStarted,
  kBuilding,
  kSending,           // sections built, passes running
  kConfigUnreadable,  // adv_config.ini missing or unreadable: the run ended
  kNoAdCount,         // total_pic missing or negative: the run ended
  kNothingToSend,     // no ad could be built: the run waits for Stop
  kNoAdsListed,       // total_pic=0: the catalogue lists no ads; the run waits for Stop
  kSentRecordUnknown,  // .plakor.sent is there but unreadable: the run ended
};

// Whether a run with this outcome has ended by itself: nothing left to stop.
bool RunEndedByItself(RunOutcome outcome);

// What a run does with this build (one that was not stopped).
RunOutcome OutcomeOfBuild(StreamBuildOutcome built, const AdStream& stream);

// What a run puts on the air, as the worker last published it: for the
// window's status bar and anything else that tells the operator.
struct RunReport {
  bool onAir = false;  // sections built and a socket made: passes are going out
  std::int32_t rate = 0;             // KB/s the run is paced to
  std::optional<std::int32_t> storedRate;  // bitrate as the file holds it; none: not there
  std::uint32_t destination = 0;     // network order
  std::uint16_t port = 0;
  std::uint32_t adapter = 0;         // network order; 0: any interface
  bool adapterBound = true;          // false: the bind failed, the default route is used
  std::uint8_t version = 0;          // ad_version as built; the sections carry its low 5 bits
  std::uint64_t passesDone = 0;
  std::chrono::milliseconds lastPass{0};  // how long the last whole pass took
};

// Why nothing goes out, when nothing does.
enum class SilenceReason {
  kStopped,
  kStarting,
  kConfigUnreadable,
  kNoAdCount,
  kNothingToSend,
  kNoAdsListed,
  kNoSocket,
  kZeroBitrate,
  kConfigBack,  // the file that stopped the run can be sent again: Start sends it
  kSentRecordUnknown,
};

// Why nothing may be sent while the record of what was sent beside
// `configPath` is there but unreadable.
std::string SentRecordUnknownText(const std::string& configPath);

// The silence a run's outcome means, for the standing status text; while a
// run sends, the silence of a report that is not on the air: no socket.
SilenceReason SilenceOf(RunOutcome outcome);

// "Sending 100 KB/s to 224.1.1.1:10001 from 10.1.1.1, ad_version 5, pass 1234, 42 s a pass";
// an adapter the socket could not be bound to is named as the engine found
// it: "from 10.2.2.2 (cannot bind: default route)". `achievedKBps` (what
// went out lately, as bitrate counts it) is named beside the rate: "Sending
// 100 KB/s (62 KB/s achieved) to ..."; for an unpaced run it is the rate. A
// stored bitrate the run does not take as a speed is named with what it
// sends instead.
std::string DescribeSending(const RunReport& report, std::optional<std::int64_t> achievedKBps = std::nullopt);

inline constexpr int kRateTolerancePercent = 5;
// Whether the datagrams a second a run achieved differ from those its rate
// asks for by more than kRateTolerancePercent (and by more than the one
// datagram a measurement over `span` can miss).
bool AchievedRateDiffers(std::int64_t rateKBps, double achievedDatagramsPerSecond,
                         std::chrono::milliseconds span);
// "Nothing is being sent: <reason>"; `configPath` names the file the reasons refer to.
std::string DescribeSilence(SilenceReason reason, const std::string& configPath);

// Who is told once that a run ended without sending.
enum class OutcomeReader {
  kStatusPane,  // "Nothing is sent: <reason>", the reason as DescribeSilence gives it
  kConsole,     // "nothing is sent: <reason>", closer: the file is looked at again
};
// Why a run sends nothing; empty while it builds or sends.
std::string DescribeRunOutcome(RunOutcome outcome, const std::string& configPath, OutcomeReader reader);

}  // namespace plakor
