#pragma once

// AirStatus: the standing account of the air a front end shows (the
// window's status bar): what is sent, or why nothing is, and whether that
// needs the operator.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "plakor/engine/RunReport.h"

namespace plakor {

// Datagrams a second over the last few seconds, from a count sampled now
// and then (CSendThread::DatagramsSent).
class SendRateMeter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSpan{4000};      // the samples kept
  static constexpr std::chrono::milliseconds kShortest{1000};  // before this, no figure

  struct Measured {
    double datagramsPerSecond = 0.0;
    std::chrono::milliseconds span{0};
  };

  void Sample(Clock::time_point at, std::uint64_t datagramsSent);
  // Forgets the samples: a new run or reload is measured afresh.
  void Restart() { samples_.clear(); }
  std::optional<Measured> Rate() const;

 private:
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

// Datagrams a second as kilobytes a second, counted as bitrate counts them
// (every datagram full).
std::int64_t KilobytesPerSecondOf(double datagramsPerSecond);

// Stored changes the build on the air does not carry: every stored change
// advances ad_version by one (modulo 32), so the distance from the file's
// ad_version at the last build to the file's now. 0 when either is unknown.
int StoredChangesSince(std::optional<std::uint8_t> fileVersionAtBuild, const std::string& configPath);

// For a run that ended by itself on its file: what the file says now.
// kConfigBack once it could be sent again.
SilenceReason ConfigSilenceNow(const std::string& configPath);

// What a front end knows of the air at one moment.
struct AirFacts {
  bool running = false;  // started and not stopped (or being stopped)
  RunOutcome outcome = RunOutcome::kNotStarted;
  RunReport report;
  std::string configPath;
  std::string sendFailure;   // CSendThread::SendFailure
  std::string otherSender;   // CSendThread::OtherSenderNote
  std::optional<SendRateMeter::Measured> achieved;
  int changesNotOnAir = 0;
  // For a run that ended by itself: ConfigSilenceNow.
  std::optional<SilenceReason> fileNow;
};

struct AirStatus {
  std::string text;
  bool alarm = false;  // nothing reaches the boxes as the operator meant
};

// "Sending 100 KB/s to 224.1.1.1:10001 ..." with what goes wrong named after
// it, or "Nothing is being sent: <reason>", or the reason sends fail.
AirStatus DescribeAir(const AirFacts& facts);

// "3 changes not on the air yet"
std::string ChangesNotOnAirText(int changes);

}  // namespace plakor
