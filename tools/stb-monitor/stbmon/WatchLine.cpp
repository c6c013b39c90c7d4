/*
 * Builds one status line per call for a periodic watch: the rate over the interval, the faults and
 * sections that are new since the previous call, the versions on the air, the acquisition time of
 * the last full pass, and notices for streams gone silent. The members keep the totals seen by the
 * previous call, so each line reports only the difference; calls are meant to come once per
 * interval for the same monitor. Each call also sets the level that LastLevel returns.
 */
#include "tools/stb-monitor/stbmon/WatchLine.h"

#include <algorithm>
#include <ctime>

#include "tools/stb-monitor/stbmon/Printf.h"
#include "tools/stb-monitor/stbmon/TimingSummary.h"

namespace stbmon {

namespace {

// Formats Unix seconds as an ISO 8601 UTC stamp, e.g. 0 gives "1970-01-01T00:00:00Z"; the 20
// characters and the terminator fit the 32-byte buffer.
std::string UtcStamp(std::int64_t unixSeconds) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  ::gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// A version not yet seen on the air shows as "-".
std::string VersionText(std::optional<int> v) { return v ? std::to_string(*v) : std::string("-"); }

// "; ad stream silent for 40 s", or nothing while it comes.
std::string Silence(const char* stream, std::optional<double> sinceLast, std::optional<double> sinceJoin,
                    double threshold) {
  // Once a stream has come at least once, silence counts from its last arrival; before that it
  // counts from the join, with other wording. With threshold 5, sinceLast 3 gives nothing and
  // sinceLast 7 gives "; ad stream silent for 7 s".
  if (sinceLast) {
    return *sinceLast >= threshold ? Printf("; %s silent for %.0f s", stream, *sinceLast) : std::string();
  }
  if (sinceJoin && *sinceJoin >= threshold) return Printf("; %s not received in %.0f s", stream, *sinceJoin);
  return {};
}

}  // namespace

// Clamped to at least 1 so LastSeconds and the rate division never use a zero interval.
WatchLine::WatchLine(std::size_t intervalSeconds) : intervalSeconds_(std::max<std::size_t>(intervalSeconds, 1)) {}

std::string WatchLine::Next(const StreamMonitor& m, std::int64_t unixSeconds) {
  const RateMeter::Second all = m.Rate().LastSeconds(intervalSeconds_);
  const RateMeter::Second ads = m.AdRate().LastSeconds(intervalSeconds_);
  // Divides by the seconds actually measured until a full interval has passed: with interval 10
  // and 3 completed seconds the bytes are divided by 3, and never by 0.
  const auto span = static_cast<double>(
      std::clamp<std::size_t>(m.Rate().CompletedSeconds(), 1, intervalSeconds_));
  std::string faults;
  for (int k = 0; k < kFaultKindCount; ++k) {
    const auto kind = static_cast<FaultKind>(k);
    const std::uint64_t now = m.Faults().CountOf(kind);
    // A reference into the member, so the baseline for this kind moves to the current total. Only
    // kinds that grew are listed, e.g. "name 2, other 1". A total lower than the baseline prints
    // nothing and resets it.
    std::uint64_t& before = countedBefore_[static_cast<std::size_t>(k)];
    if (now > before) {
      faults += Printf("%s%s %llu", faults.empty() ? "" : ", ", std::string(FaultKindName(kind)).c_str(),
                       static_cast<unsigned long long>(now - before));
    }
    before = now;
  }
  const std::uint64_t sections = m.Sections() - sectionsBefore_;
  const std::uint64_t bad = m.BadSections() - badSectionsBefore_;
  sectionsBefore_ = m.Sections();
  badSectionsBefore_ = m.BadSections();
  const TimingSummary timing = TimingSummary::Of(m);
  // The threshold is the larger of kSilentSeconds and the interval: interval 2 gives 5 s, interval
  // 30 gives 30 s.
  const double threshold = std::max(kSilentSeconds, static_cast<double>(intervalSeconds_));
  const auto sinceJoin = m.SecondsSinceJoin();
  std::string line = Printf(
      "%s %.1f KB/s (ads %.1f), %llu sections (%llu bad CRC), faults: %s; versions ads %s channels %s; "
      "acquisition of the last full pass %s",
      UtcStamp(unixSeconds).c_str(), RateMeter::WireKiloBytes(all) / span, RateMeter::WireKiloBytes(ads) / span,
      static_cast<unsigned long long>(sections), static_cast<unsigned long long>(bad),
      faults.empty() ? "none" : faults.c_str(), VersionText(m.Versions().AdVersion()).c_str(),
      VersionText(m.Versions().ChannelVersion()).c_str(),
      timing.lastPassAcquisition ? Printf("%.1f s", *timing.lastPassAcquisition).c_str() : "-");
  const std::string silence = Silence("ad stream", m.SecondsSinceLastAd(), sinceJoin, threshold) +
                              Silence("channel table", m.SecondsSinceLastChannel(), sinceJoin, threshold);
  // Silence outranks faults and bad CRC sections, and these outrank a plain status line.
  level_ = !silence.empty() ? Level::kError : !faults.empty() || bad > 0 ? Level::kWarning : Level::kStatus;
  return line + silence;
}

}  // namespace stbmon
