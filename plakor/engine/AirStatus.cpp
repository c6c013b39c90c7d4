/*
 * Turns what a front end knows of a run into the status bar's text and alarm flag. SendRateMeter
 * turns sampled datagram counts into a rate, StoredChangesSince measures how far the file's
 * ad_version has moved since the last build, and ConfigSilenceNow rereads the file. DescribeAir
 * joins these facts, stopping at the first reason for silence and otherwise appending each warning
 * to the sending text.
 */
#include "plakor/engine/AirStatus.h"

#include <cmath>

#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/CIniFile.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/config/IniText.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/SendingSpeed.h"
#include "common/sink/Ipv4Address.h"

namespace plakor {

void SendRateMeter::Sample(Clock::time_point at, std::uint64_t datagramsSent) {
  samples_.emplace_back(at, datagramsSent);
  while (samples_.size() > 2 && at - samples_[1].first >= kSpan) samples_.pop_front();
}

std::optional<SendRateMeter::Measured> SendRateMeter::Rate() const {
  if (samples_.size() < 2) return std::nullopt;
  const auto span =
      std::chrono::duration_cast<std::chrono::milliseconds>(samples_.back().first - samples_.front().first);
  // Under a second of samples gives no figure rather than a jumpy one.
  if (span < kShortest) return std::nullopt;
  const auto sent = static_cast<double>(samples_.back().second - samples_.front().second);
  // For example, 500 datagrams over 2000 ms give 250 datagrams a second.
  return Measured{sent * 1000.0 / static_cast<double>(span.count()), span};
}

std::int64_t KilobytesPerSecondOf(double datagramsPerSecond) {
  return std::llround(datagramsPerSecond * static_cast<double>(kFullDatagramBytes) /
                      static_cast<double>(kRateUnitBytes));
}

int StoredChangesSince(std::optional<std::uint8_t> fileVersionAtBuild, const std::string& configPath) {
  if (!fileVersionAtBuild) return 0;
  const IniSnapshot file = IniSnapshot::FromFile(configPath);
  int code = CIniFile::kOk;
  const std::string text = file.GetString(adkey::kSystemSection, adkey::kAdVersion, code);
  if (code != CIniFile::kOk) return 0;
  const int now = AtoiText(text);
  // A version outside the counter's range cannot be compared, so it counts as unknown.
  if (now < 0 || now >= AdConfigFile::kVersionCount) return 0;
  // Adding the count before the modulo keeps a wrapped distance positive: with 32 versions, 30 at
  // build and 2 now give 4.
  return (now - *fileVersionAtBuild + AdConfigFile::kVersionCount) % AdConfigFile::kVersionCount;
}

SilenceReason ConfigSilenceNow(const std::string& configPath) {
  const IniSnapshot file = IniSnapshot::FromFile(configPath);
  if (!file.Readable()) return SilenceReason::kConfigUnreadable;
  int code = CIniFile::kOk;
  const std::string total = file.GetString(adkey::kSystemSection, adkey::kTotalPic, code);
  // A negative total_pic is treated like a missing one.
  if (code != CIniFile::kOk || AtoiText(total) < 0) return SilenceReason::kNoAdCount;
  return SilenceReason::kConfigBack;
}

std::string ChangesNotOnAirText(int changes) {
  return std::to_string(changes) + (changes == 1 ? " change" : " changes") + " not on the air yet";
}

AirStatus DescribeAir(const AirFacts& facts) {
  if (!facts.running) return {DescribeSilence(SilenceReason::kStopped, facts.configPath), true};
  const RunReport& report = facts.report;
  if (!report.onAir) {
    SilenceReason why = SilenceOf(facts.outcome);
    // A run that ended by itself is described by the file's present state, which may show it can
    // be sent again.
    if (RunEndedByItself(facts.outcome) && facts.fileNow) why = *facts.fileNow;
    return {DescribeSilence(why, facts.configPath), why != SilenceReason::kConfigBack};
  }
  const BitrateUse rateUse = JudgeStoredBitrate(report.storedRate).use;
  if (rateUse == BitrateUse::kZero) {
    return {DescribeSilence(SilenceReason::kZeroBitrate, facts.configPath), true};
  }
  if (!facts.sendFailure.empty()) return {facts.sendFailure, true};

  std::optional<std::int64_t> achieved;
  // The measured rate is shown only when the stored rate is above range or the measurement differs
  // from the intended rate.
  if (facts.achieved && (rateUse == BitrateUse::kAboveRange ||
                         AchievedRateDiffers(report.rate, facts.achieved->datagramsPerSecond,
                                             facts.achieved->span))) {
    achieved = KilobytesPerSecondOf(facts.achieved->datagramsPerSecond);
  }
  AirStatus status{DescribeSending(report, achieved), rateUse != BitrateUse::kAsStored};
  // The any-address is not a loopback address, so only an explicitly chosen loopback adapter
  // raises this alarm.
  if (report.adapter != sink::kAnyAddress && sink::IsLoopbackAddress(report.adapter)) {
    status.text += "; the boxes receive nothing from a loopback address";
    status.alarm = true;
  }
  if (!facts.otherSender.empty()) {
    status.text += "; Warning: " + facts.otherSender;
    status.alarm = true;
  }
  if (facts.changesNotOnAir > 0) status.text += "; " + ChangesNotOnAirText(facts.changesNotOnAir);
  return status;
}

}  // namespace plakor
