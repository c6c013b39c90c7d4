/*
 * Turns a StreamMonitor's tick-based timing figures into seconds, and then into one plain-English
 * sentence. Of first sets the file rate. Only when a tick length is known does it fill the
 * per-table acquisition and repetition and the totals. PlainWords picks its clauses by which of
 * those optionals are set.
 */
#include "tools/stb-monitor/stbmon/TimingSummary.h"

#include "tools/stb-monitor/stbmon/Printf.h"

namespace stbmon {
namespace {

std::optional<TimingSummary::Repetition> RepetitionOf(const SectionTiming::Interval& in, double tick) {
  // When no interval has been measured, the result is no repetition at all rather than zeros.
  if (in.count == 0) return std::nullopt;
  return TimingSummary::Repetition{in.count, static_cast<double>(in.min) * tick, in.Mean() * tick,
                                   static_cast<double>(in.max) * tick};
}

std::optional<double> Seconds(std::optional<std::int64_t> ticks, double tick) {
  if (!ticks) return std::nullopt;
  return static_cast<double>(*ticks) * tick;
}

}  // namespace

TimingSummary TimingSummary::Of(const StreamMonitor& m) {
  TimingSummary s;
  s.fromFile = m.TimesFromFile();
  if (s.fromFile) {
    // A configured rate in kilobytes is preferred over the measured one. It becomes datagrams per
    // second through division by the sender's datagram size.
    if (m.Options().fileRateKiloBytes) {
      s.datagramsPerSecond = *m.Options().fileRateKiloBytes * RateMeter::kKiloByte /
                             static_cast<double>(RateMeter::kSenderDatagramBytes);
    } else {
      s.datagramsPerSecond = m.MeasuredFileDatagramsPerSecond();
    }
  }
  const auto tickSeconds = m.TimingTickSeconds();
  const SectionTiming& t = m.Timing();
  s.missingSections = t.MissingSections();
  // Without a tick length nothing can be put in seconds. known stays false, and only the
  // missing-section count is filled.
  if (!tickSeconds) return s;
  const double tick = *tickSeconds;
  s.known = true;
  for (const auto& [key, table] : t.Tables()) {
    Table row;
    row.key = key;
    row.name = key == SectionTiming::kChannelTableKey
                   ? std::string("channel table")
                   : Printf("ad %d (table_id 0x%02X)", key + 1, static_cast<unsigned>(key));
    // A negative acquired value leaves acquisition empty.
    if (table.acquired >= 0) row.acquisition = static_cast<double>(table.acquired) * tick;
    row.repetition = RepetitionOf(table.repetition, tick);
    if (key == SectionTiming::kChannelTableKey) s.channelRepetition = row.repetition;
    s.tables.push_back(std::move(row));
  }
  // Ad acquisition is filled only when the first key in Tables() is not the channel table key.
  const bool anyAd = !t.Tables().empty() && t.Tables().begin()->first != SectionTiming::kChannelTableKey;
  if (anyAd) s.adAcquisition = Seconds(t.AdAcquisition(), tick);
  if (t.Tables().count(SectionTiming::kChannelTableKey)) s.channelAcquisition = Seconds(t.ChannelAcquisition(), tick);
  if (!t.Tables().empty()) s.allAcquisition = Seconds(t.AllAcquisition(), tick);
  s.lastPassAcquisition = m.LastPassAcquisitionSeconds();
  s.adRepetition = RepetitionOf(t.AdRepetition(), tick);
  const PassTimer& pass = m.AdPass();
  s.passLast = m.PassSeconds(pass.LastTicks());
  s.passMin = m.PassSeconds(pass.MinTicks());
  s.passMax = m.PassSeconds(pass.MaxTicks());
  // Seconds from joining to the current tick. The result is 0 when PassSeconds gives nothing.
  if (t.JoinTime()) s.observed = m.PassSeconds(m.NowTick() - *t.JoinTime()).value_or(0.0);
  return s;
}

std::string TimingSummary::PlainWords() const {
  if (!known) {
    return "times unknown: the file carries no channel table clock to measure its rate; give "
           "--rate with the sender's bitrate";
  }
  if (tables.empty()) return "no section came in with a good CRC: a box switched on now would get nothing";
  std::string text = "a box switched on now has ";
  // Example: adAcquisition 41.8 and channelAcquisition 3.2 give "a box switched on now has every
  // ad after 41.8 s and the channel list after 3.2 s".
  if (adAcquisition) {
    text += Printf("every ad after %.1f s", *adAcquisition);
  } else if (channelAcquisition && tables.size() == 1) {
    text += "no ad at all";
  } else {
    text += Printf("not yet every ad (%llu section(s) still missing after %.1f s)",
                   static_cast<unsigned long long>(missingSections), observed);
  }
  if (channelAcquisition) {
    text += Printf(" and the channel list after %.1f s", *channelAcquisition);
  } else {
    // This tells a channel table that is still missing sections apart from one that was never
    // received.
    bool hasChannel = false;
    for (const Table& t : tables) hasChannel = hasChannel || t.key == SectionTiming::kChannelTableKey;
    text += hasChannel ? " and not yet the whole channel list" : " and no channel list";
  }
  // The rate note appears only for file input, and only when a rate is known.
  if (fromFile && datagramsPerSecond) {
    text += Printf(" (times from places in the file at %.1f datagrams/s)", *datagramsPerSecond);
  }
  return text;
}

}  // namespace stbmon
