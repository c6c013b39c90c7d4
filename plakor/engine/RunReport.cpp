/*
 * Turns where a run stands into the words the status bar, the status pane and a console show. A
 * build's result becomes a RunOutcome through OutcomeOfBuild, and SilenceOf maps that outcome to a
 * SilenceReason for the standing text. DescribeSilence and DescribeRunOutcome word the silence;
 * for a console, ConsoleReason reads the config file again to say what it holds now.
 * DescribeSending builds the line shown while passes go out, from a RunReport and an optional
 * achieved rate, and AchievedRateDiffers decides whether that achieved rate is far enough off to
 * mention.
 */
#include "plakor/engine/RunReport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/CIniFile.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/config/SentContentRecord.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/SendingSpeed.h"
#include "common/files/BoundedFileReader.h"
#include "common/sink/Ipv4Address.h"
#include "common/text/DecimalText.h"
#include "common/ts/Section.h"

namespace plakor {
namespace {

constexpr std::int64_t kWholeSecondsFrom = 10'000;  // below, a tenth of a second is worth showing

// Three wordings by size. For example, 12,499 ms gives (12499+500)/1000 = 12, so "12 s", and
// 12,500 ms gives "13 s". 2,340 ms gives "2.3 s", 850 ms gives "850 ms", and 0 gives "under 1 ms".
std::string PassLength(std::chrono::milliseconds length) {
  const std::int64_t ms = length.count();
  if (ms >= kWholeSecondsFrom) return std::to_string((ms + 500) / 1000) + " s";
  // A short pass in milliseconds: "0.0 s" would say nothing.
  if (ms < 1000) return ms == 0 ? std::string("under 1 ms") : std::to_string(ms) + " ms";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// The reason of a silence, as the status bar and the status pane word it.
std::string SilenceReasonText(SilenceReason reason, const std::string& configPath) {
  switch (reason) {
    case SilenceReason::kStopped:
      return "stopped";
    case SilenceReason::kStarting:
      return "reading the ads";
    case SilenceReason::kConfigUnreadable:
      return configPath + " is missing or cannot be read";
    case SilenceReason::kNoAdCount:
      return configPath + " has no usable total_pic in [system]";
    case SilenceReason::kNothingToSend:
      return "no ad of " + configPath + " could be built";
    case SilenceReason::kNoAdsListed:
      return "the catalogue lists no ads (total_pic=0 in " + configPath + ")";
    case SilenceReason::kNoSocket:
      return "the sending socket could not be made";
    case SilenceReason::kSentRecordUnknown:
      return SentRecordUnknownText(configPath);
    case SilenceReason::kZeroBitrate:
      return "bitrate 0 in " + configPath + "; choose a speed under Setting, Ethernet";
    case SilenceReason::kConfigBack:
      return configPath + " can be read again; Start sends it";
  }
  // Reached only for a value outside the listed enumerators, since each case returns.
  return {};
}

// The total_pic text of a file that was read, for the reason that says
// why it is not usable.
std::string TotalPicText(const std::string& configPath) {
  const IniSnapshot config = IniSnapshot::FromFile(configPath);
  int code = CIniFile::kOk;
  const std::string text = config.GetString(adkey::kSystemSection, adkey::kTotalPic, code);
  // Empty both when the key is absent and when the file or section cannot be read, so the caller
  // cannot tell these apart.
  return code == CIniFile::kOk ? text : std::string();
}

// The reason for a console, which has no warnings pane: what the file holds.
std::string ConsoleReason(RunOutcome outcome, const std::string& configPath) {
  switch (outcome) {
    case RunOutcome::kConfigUnreadable: {
      std::string bytes;
      const files::ReadOutcome read = files::ReadWholeFile(configPath, files::kMaxDataFileBytes, bytes);
      // The file is read again now. If it reads fine by this time, only the general wording is
      // left, because the failure that ended the run has passed.
      return read.Ok() ? configPath + " cannot be read" : read.Describe(configPath);
    }
    case RunOutcome::kNoAdCount: {
      const std::string total = TotalPicText(configPath);
      if (total.empty()) return configPath + " has no total_pic in [system]";
      // Any text that is present but was refused lands here, including text that is not a number.
      return "total_pic=" + total + " in " + configPath + " is out of range (0 to 255 ads)";
    }
    case RunOutcome::kNothingToSend:
      return SilenceReasonText(SilenceReason::kNothingToSend, configPath) + " (see the warnings above)";
    case RunOutcome::kSentRecordUnknown:
      return SentRecordUnknownText(configPath);
    case RunOutcome::kNoAdsListed:
      return SilenceReasonText(SilenceReason::kNoAdsListed, configPath);
    case RunOutcome::kNotStarted:
    case RunOutcome::kBuilding:
    case RunOutcome::kSending:
      // These outcomes send or have not failed, so they have no reason and give an empty string.
      break;
  }
  return {};
}

}  // namespace

std::string SentRecordUnknownText(const std::string& configPath) {
  // The sent record lives in the same folder as the config file.
  const std::string folder = std::filesystem::path(configPath).parent_path().string();
  files::SentRecord::Loaded loaded = LoadSentContent(folder);
  // Mended since the run refused: the next Start or reload reads it again.
  if (loaded.problem.empty())
    loaded.problem = files::SentRecord(folder, kSentRecordFormat).Path() + " could not be read when the run started";
  // Because of the substitution above, UnknownText always gets a non-empty problem, even when the
  // record reads cleanly now.
  return files::SentRecord::UnknownText(loaded);
}

RunOutcome OutcomeOfBuild(StreamBuildOutcome built, const AdStream& stream) {
  switch (built) {
    case StreamBuildOutcome::kConfigUnreadable:
      return RunOutcome::kConfigUnreadable;
    case StreamBuildOutcome::kNoAdCount:
      return RunOutcome::kNoAdCount;
    // A stopped build and a finished one are both judged by what the stream holds.
    case StreamBuildOutcome::kStopped:
    case StreamBuildOutcome::kBuilt:
      break;
  }
  if (stream.HasSections()) return RunOutcome::kSending;
  // No sections: adCount 0 means the catalogue listed nothing, and otherwise every listed ad
  // failed to build. kSentRecordUnknown is never produced here.
  return stream.settings.adCount == 0 ? RunOutcome::kNoAdsListed : RunOutcome::kNothingToSend;
}

bool RunEndedByItself(RunOutcome outcome) {
  // Only the two config failures count as ended. The other non-sending outcomes return false.
  return outcome == RunOutcome::kConfigUnreadable || outcome == RunOutcome::kNoAdCount;
}

SilenceReason SilenceOf(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kConfigUnreadable:
      return SilenceReason::kConfigUnreadable;
    case RunOutcome::kNoAdCount:
      return SilenceReason::kNoAdCount;
    case RunOutcome::kNothingToSend:
      return SilenceReason::kNothingToSend;
    case RunOutcome::kSentRecordUnknown:
      return SilenceReason::kSentRecordUnknown;
    case RunOutcome::kNoAdsListed:
      return SilenceReason::kNoAdsListed;
    case RunOutcome::kSending:
      // A run that is sending but whose report is not on the air had no socket made, as the header
      // states.
      return SilenceReason::kNoSocket;
    case RunOutcome::kBuilding:
      return SilenceReason::kStarting;
    case RunOutcome::kNotStarted:
      break;
  }
  // kNotStarted, and any value outside the enumerators, read as stopped.
  return SilenceReason::kStopped;
}

std::string DescribeSending(const RunReport& report, std::optional<std::int64_t> achievedKBps) {
  std::string from =
      report.adapter == 0 ? std::string("any interface") : sink::FormatIpv4(report.adapter);
  if (!report.adapterBound) from += " (cannot bind: default route)";
  const auto grouped = [](std::int64_t kbps) {
    // GroupedThousands takes an unsigned value, so a negative rate is printed plainly.
    return kbps >= 0 ? text::GroupedThousands(static_cast<std::uint64_t>(kbps)) : std::to_string(kbps);
  };
  std::string rate;
  if (JudgeStoredBitrate(report.storedRate).use == BitrateUse::kAboveRange) {
    // Unpaced: only what went out says anything.
    rate = achievedKBps ? grouped(*achievedKBps) + " KB/s achieved" : std::string("as fast as the machine can");
  } else {
    // Paced: the asked rate comes first, with the achieved rate in brackets, e.g. "100 KB/s (62
    // KB/s achieved)".
    rate = grouped(report.rate) + " KB/s";
    if (achievedKBps) rate += " (" + grouped(*achievedKBps) + " KB/s achieved)";
  }
  std::string text = "Sending " + rate + " to " +
                     sink::FormatIpv4(report.destination) + ":" + std::to_string(report.port) +
                     " from " + from + ", ad_version " + std::to_string(report.version & ts::kVersionMask) +
                     ", pass " + std::to_string(report.passesDone + 1);
  // A pass length exists only once a whole pass has finished.
  if (report.passesDone > 0) text += ", " + PassLength(report.lastPass) + " a pass";
  const std::string note = BitrateNote(report.storedRate);
  if (!note.empty()) text += "; " + note;
  return text;
}

bool AchievedRateDiffers(std::int64_t rateKBps, double achievedDatagramsPerSecond,
                         std::chrono::milliseconds span) {
  const auto asked = static_cast<double>(DatagramsPerSecond(rateKBps));
  const double off = std::abs(achievedDatagramsPerSecond - asked);
  // A count over the span can be one datagram off at either end.
  const double countingStep = span.count() > 0 ? 1000.0 / static_cast<double>(span.count()) : 0.0;
  // Both limits must be passed. For example, with 1,000 datagrams/s asked and a 500 ms span, off
  // must exceed 50 (5 %) and also 2 (the counting step); 940 achieved gives 60, so it differs. A
  // span of 0 leaves only the percentage test.
  return off * 100.0 > asked * kRateTolerancePercent && off > countingStep;
}

std::string DescribeSilence(SilenceReason reason, const std::string& configPath) {
  return "Nothing is being sent: " + SilenceReasonText(reason, configPath);
}

std::string DescribeRunOutcome(RunOutcome outcome, const std::string& configPath,
                               OutcomeReader reader) {
  switch (outcome) {
    case RunOutcome::kNotStarted:
    case RunOutcome::kBuilding:
    case RunOutcome::kSending:
      // Outcomes still building or sending have nothing to report.
      return {};
    case RunOutcome::kConfigUnreadable:
    case RunOutcome::kNoAdCount:
    case RunOutcome::kNothingToSend:
    case RunOutcome::kSentRecordUnknown:
    case RunOutcome::kNoAdsListed:
      break;
  }
  // The console wording starts lower-case and takes its reason from the files as they are now. The
  // pane takes the same reason as the standing status text.
  if (reader == OutcomeReader::kConsole) return "nothing is sent: " + ConsoleReason(outcome, configPath);
  return "Nothing is sent: " + SilenceReasonText(SilenceOf(outcome), configPath);
}

}  // namespace plakor
