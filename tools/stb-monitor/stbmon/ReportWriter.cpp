/*
 * Turns a StreamMonitor's state into a JSON document, a plain-text report and one-line texts for
 * version changes and single seconds. ToJson() and ToText() both cover the source, the counts,
 * packets per PID, rates, the ad pass, the ad tables, the channel table, timing, version history
 * and faults; VersionChangeText() feeds both. Attribute codes become names through fixed lookup
 * arrays, with "?" for an absent or unknown code. Text fields go through the caller's TextDecoder,
 * and the JSON keeps the raw bytes as hex beside each decoded text.
 */
#include "tools/stb-monitor/stbmon/ReportWriter.h"

#include <array>
#include <ctime>

#include "tools/stb-monitor/stbmon/Printf.h"
#include "tools/stb-monitor/stbmon/TimingSummary.h"
#include "common/ts/Crc32Mpeg2.h"

namespace stbmon {
namespace {

using Json = ReportWriter::Json;

// Indexed by the picture_type code; kPictureExtensions below follows the same order.
constexpr std::array<std::string_view, 3> kPictureTypes = {"JPEG", "GIF", "BMP"};
// Beyond these codes, PictureExtension() falls back to "bin".
constexpr std::array<std::string_view, 3> kPictureExtensions = {"jpg", "gif", "bmp"};
constexpr std::array<std::string_view, 3> kStbTypes = {"HD", "SD", "Both"};
// Indexed by the ad_type code, 0 to 4.
constexpr std::array<std::string_view, 5> kAdTypes = {"Channel Adv", "Hang out Adv", "PowerOn Adv",
                                                      "Default Chn Adv", "OSD Adv"};

// Returns "?" for an absent code or one past the array, such as ad type 7 against five names.
template <std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, std::optional<std::uint16_t> code) {
  if (!code || *code >= N) return "?";
  return names[*code];
}

// Lowercase hex, two digits per byte: {0x0A, 0xFF} gives "0aff". Empty input gives an empty
// string.
std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) text += Printf("%02x", b);
  return text;
}

// Dotted quad built from the four address bytes in their stored order.
std::string Address(const ChannelEntry& c) {
  return Printf("%u.%u.%u.%u", c.address[0], c.address[1], c.address[2], c.address[3]);
}

// The year is printed as 20 plus its last two digits, so a year of 2024 and a year of 24 both
// print 2024.
std::string TimeText(const LocalTime& t) {
  return Printf("20%02u-%02u-%02u %02u:%02u:%02u", t.year % 100u, t.month, t.day, t.hour, t.minute,
                t.second);
}

// The offset from UTC of this machine's time zone at that local time: the
// senders send their own local time, so a box shows it as is.
std::string UtcOffsetText(const LocalTime& t) {
  // struct tm counts years from 1900 and months from 0, hence the shifts.
  std::tm local{};
  local.tm_year = static_cast<int>(2000 + t.year % 100u) - 1900;
  local.tm_mon = static_cast<int>(t.month) - 1;
  local.tm_mday = static_cast<int>(t.day);
  local.tm_hour = static_cast<int>(t.hour);
  local.tm_min = static_cast<int>(t.minute);
  local.tm_sec = static_cast<int>(t.second);
  // -1 lets mktime decide whether daylight saving applies at that date.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  std::tm resolved{};
  // mktime gives -1 for a time it cannot represent, and then no offset is printed.
  if (when == static_cast<std::time_t>(-1) || localtime_r(&when, &resolved) == nullptr) {
    return "UTC offset unknown";
  }
  // tm_gmtoff is seconds east of UTC. For example, -16,200 gives 270 minutes and prints UTC-04:30.
  const long offset = resolved.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  return Printf("UTC%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

// Comma list without spaces, or "none" when empty.
std::string SectionList(const std::vector<int>& sections) {
  if (sections.empty()) return "none";
  std::string text;
  for (int s : sections) text += (text.empty() ? "" : ",") + std::to_string(s);
  return text;
}

// Holds both the decoded text and the hex bytes, so the raw bytes survive a wrong code page.
Json TextJson(const std::vector<std::uint8_t>& bytes, TextDecoder& decoder) {
  Json j;
  j["text"] = decoder.Decode(bytes);
  j["hex"] = Hex(bytes);
  return j;
}

// Negative position fields in a fault mean "not known" and become null.
Json FaultJson(const Fault& f) {
  Json j;
  j["kind"] = std::string(FaultKindName(f.kind));
  j["severity"] = f.severity == Severity::kFault ? "fault" : "warning";
  auto optional = [&j](const char* key, std::int64_t value) {
    j[key] = value >= 0 ? Json(value) : Json(nullptr);
  };
  optional("pid", f.pid);
  optional("table_id", f.tableId);
  optional("section_number", f.sectionNumber);
  optional("packet_index", f.where.packetIndex);
  optional("datagram_index", f.where.datagramIndex);
  optional("packet_in_datagram", f.where.packetInDatagram);
  optional("file_offset", f.where.fileOffset);
  j["message"] = f.message;
  return j;
}

// Totals and whole-run rates, plus the kept per-second history. "second" is the index since the
// start, so it begins above 0 once old seconds have been dropped.
Json RateJson(const RateMeter& meter) {
  Json j;
  j["datagrams"] = meter.TotalDatagrams();
  j["bytes"] = meter.TotalBytes();
  j["seconds"] = meter.ElapsedSeconds();
  j["datagrams_per_second"] = meter.DatagramsPerSecond();
  j["kbytes_per_second_wire"] = meter.WireKiloBytesPerSecond();
  j["kbytes_per_second_sender"] = meter.SenderKiloBytesPerSecond();
  Json seconds = Json::array();
  for (std::size_t i = 0; i < meter.Seconds().size(); ++i) {
    const auto& s = meter.Seconds()[i];
    seconds.push_back({{"second", meter.FirstKeptSecond() + i},
                       {"datagrams", s.datagrams},
                       {"bytes", s.bytes},
                       {"kbytes_wire", RateMeter::WireKiloBytes(s)},
                       {"kbytes_sender", RateMeter::SenderKiloBytes(s)}});
  }
  j["per_second"] = std::move(seconds);
  return j;
}

// A negative time means not measured and becomes null.
Json NullableMs(std::int64_t ms) { return ms >= 0 ? Json(ms) : Json(nullptr); }

Json OptionalSeconds(const std::optional<double>& s) { return s ? Json(*s) : Json(nullptr); }

Json RepetitionJson(const std::optional<TimingSummary::Repetition>& r) {
  if (!r) return nullptr;
  return {{"count", r->count}, {"min_s", r->min}, {"mean_s", r->mean}, {"max_s", r->max}};
}

// Renders as, for example, "every 1.25 s on average (min 1.00, max 1.50, 8 repetition(s))".
std::string RepetitionText(const std::optional<TimingSummary::Repetition>& r) {
  if (!r) return "not measured (no section came around again)";
  return Printf("every %.2f s on average (min %.2f, max %.2f, %llu repetition(s))", r->mean, r->min,
                r->max, static_cast<unsigned long long>(r->count));
}

std::string SecondsText(const std::optional<double>& s) {
  return s ? Printf("%.1f s", *s) : std::string("not yet");
}

// Adds `add` to each number before joining with ", ". For example, {0, 2} with add 1 gives "1, 3".
std::string NumberList(const std::vector<int>& numbers, int add) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n + add);
  return text;
}

}  // namespace

// Builds a line such as "ad_version 3 -> 4 at 12.5 s: ads added 2; removed 5". The noun is printed
// only before the first non-empty part.
std::string ReportWriter::VersionChangeText(const StreamMonitor& m, const VersionHistory::Change& c) {
  const bool ads = c.stream == VersionHistory::Stream::kAds;
  const auto diff = VersionHistory::DiffOf(c);
  const int add = ads ? 1 : 0;  // ads by number (table_id + 1), channels by program number
  const char* noun = ads ? "ads" : "channels";
  std::string what;
  auto part = [&](const char* verb, const std::vector<int>& list) {
    if (list.empty()) return;
    what += (what.empty() ? std::string(noun) + " " : std::string("; ")) + verb + " " + NumberList(list, add);
  };
  part("added", diff.added);
  part("removed", diff.removed);
  part("changed", diff.changed);
  // The diff found no difference among the sections that were received.
  if (what.empty()) what = std::string("no ") + (ads ? "ad" : "channel") + " changed as far as received";
  // A change whose tick cannot be placed in seconds shows "?".
  const auto at = m.SecondsAt(c.tick);
  return Printf("%s %d -> %d at %s: ", ads ? "ad_version" : "channel table version", c.from, c.to,
                at ? Printf("%.1f s", *at).c_str() : "?") +
         what;
}

namespace {

// Writes a first line with the section counts, repeats and picture state. Attribute lines follow
// only when section 0 brought attributes. The picture size is printed only for a complete table.
void AppendAdText(std::string& out, const AdTable& t, TextDecoder& decoder) {
  out += Printf("  table %u (ad %u): version %u, sections %zu/%d (missing %s), %llu received, %llu repeats",
                t.tableId, t.tableId + 1u, t.version, t.SeenSections().size(), t.SectionCount(),
                SectionList(t.MissingSections()).c_str(),
                static_cast<unsigned long long>(t.sectionsReceived),
                static_cast<unsigned long long>(t.repeats));
  if (t.versionChanges > 0) out += Printf(", %u version change(s)", t.versionChanges);
  if (t.Complete()) {
    out += Printf(", picture %zu bytes (%s)\n", t.KeptBytes(),
                  std::string(ReportWriter::PictureExtension(t)).c_str());
  } else {
    out += ", picture incomplete\n";
  }
  if (!t.attributes) {
    out += "    attributes: section 0 not received\n";
    return;
  }
  const AdAttributes& a = *t.attributes;
  // Prints an absent optional as "?", so every attribute slot stays in the line.
  auto num = [](auto value) { return value ? std::to_string(*value) : std::string("?"); };
  if (a.adCount) out += Printf("    ad count %u\n", static_cast<unsigned>(*a.adCount));
  out += Printf("    STB type %s (%s), picture type %s (%s), ad type %s (%s)\n", num(a.stbType).c_str(),
                std::string(NameOf(kStbTypes, a.stbType)).c_str(), num(a.pictureType).c_str(),
                std::string(NameOf(kPictureTypes, a.pictureType)).c_str(), num(a.adType).c_str(),
                std::string(NameOf(kAdTypes, a.adType)).c_str());
  out += Printf("    position %s,%s, size %sx%s, duration %s s\n", num(a.posX).c_str(),
                num(a.posY).c_str(), num(a.width).c_str(), num(a.height).c_str(),
                num(a.duration).c_str());
  std::string channels;
  // An absent position list and an empty one both print "none".
  if (a.channelPositions) {
    for (std::uint16_t p : *a.channelPositions) channels += (channels.empty() ? "" : ", ") + std::to_string(p);
  }
  out += "    channel positions: " + (channels.empty() ? std::string("none") : channels) + "\n";
  if (a.text1) out += "    text1: \"" + decoder.Decode(*a.text1) + "\"\n";
  if (a.text2) out += "    text2: \"" + decoder.Decode(*a.text2) + "\"\n";
}

}  // namespace

// Chooses the file extension from the picture_type attribute. It returns "bin" when the attributes
// or the code are missing, or when the code has no entry, such as code 3.
std::string_view ReportWriter::PictureExtension(const AdTable& table) {
  if (!table.attributes || !table.attributes->pictureType ||
      *table.attributes->pictureType >= kPictureExtensions.size()) {
    return "bin";
  }
  return kPictureExtensions[*table.attributes->pictureType];
}

// table_id, ad_number and version are always written; the other fields only when attributes exist.
// Each absent attribute becomes null, and each code gets its name beside it.
Json ReportWriter::AdAttributesJson(const AdTable& table, TextDecoder& decoder) {
  Json j;
  j["table_id"] = table.tableId;
  j["ad_number"] = table.tableId + 1;  // N of the catalogue's [pic-N]
  j["version"] = table.version;
  if (!table.attributes) return j;
  const AdAttributes& a = *table.attributes;
  auto put = [&j](const char* key, auto value) {
    j[key] = value ? Json(*value) : Json(nullptr);
  };
  // Unlike the other attributes, ad_count is left out when absent rather than set to null.
  if (a.adCount) j["ad_count"] = *a.adCount;
  put("stb_type", a.stbType);
  j["stb_type_name"] = NameOf(kStbTypes, a.stbType);
  put("picture_type", a.pictureType);
  j["picture_type_name"] = NameOf(kPictureTypes, a.pictureType);
  j["channel_positions"] = a.channelPositions ? Json(*a.channelPositions) : Json(nullptr);
  put("pos_x", a.posX);
  put("pos_y", a.posY);
  put("ad_type", a.adType);
  j["ad_type_name"] = NameOf(kAdTypes, a.adType);
  j["text1"] = a.text1 ? TextJson(*a.text1, decoder) : Json(nullptr);
  j["text2"] = a.text2 ? TextJson(*a.text2, decoder) : Json(nullptr);
  put("duration", a.duration);
  put("width", a.width);
  put("height", a.height);
  return j;
}

// Each section of the document is built in its own Json value and then moved in, so the document
// holds each one once.
Json ReportWriter::ToJson(const StreamMonitor& m, TextDecoder& decoder, const ReportSource& source) {
  Json doc;
  Json src;
  src["kind"] = source.kind;
  // A file source carries its path; any other kind is described by group and interface.
  if (source.kind == "file") {
    src["path"] = source.path;
  } else {
    src["group"] = source.group;
    src["interface"] = source.interface;
  }
  src["codepage"] = decoder.CodePage();
  src["ad_pid"] = m.Options().adPid;
  src["channel_pid"] = m.Options().channelPid;
  doc["source"] = std::move(src);

  doc["counts"] = {{"datagrams", m.Datagrams()}, {"packets", m.Packets()},   {"bytes", m.Bytes()},
                   {"sections", m.Sections()},   {"bad_sections", m.BadSections()},
                   {"duplicates_dropped", m.DuplicatesDropped()},
                   {"nothing_received", m.NothingReceived()}};
  Json joined = Json::array();
  for (const auto& [pid, skipped] : m.JoinedMidSection()) {
    joined.push_back({{"pid", pid}, {"packets_skipped", skipped}});
  }
  doc["joined_mid_section"] = std::move(joined);
  Json pids = Json::array();
  for (const auto& [pid, count] : m.PacketsPerPid()) pids.push_back({{"pid", pid}, {"packets", count}});
  doc["pids"] = std::move(pids);

  Json rate;
  rate["all"] = RateJson(m.Rate());
  rate["ad_stream"] = RateJson(m.AdRate());
  doc["rate"] = std::move(rate);

  const PassTimer& pass = m.AdPass();
  doc["ad_pass"] = {{"passes", pass.Passes()},
                    {"last_ms", NullableMs(pass.LastMs())},
                    {"min_ms", NullableMs(pass.MinMs())},
                    {"max_ms", NullableMs(pass.MaxMs())},
                    {"last_packets", pass.LastPackets() >= 0 ? Json(pass.LastPackets()) : Json(nullptr)}};

  Json ads = Json::array();
  for (const auto& [id, t] : m.AdTables()) {
    Json j;
    j["table_id"] = id;
    // Ads are numbered table_id + 1 everywhere in the reports, so table 0 is ad 1.
    j["ad_number"] = id + 1;
    j["version"] = t.version;
    j["last_section_number"] = t.lastSectionNumber;
    j["last_ad_index"] = t.lastAdIndex;
    j["sections_seen"] = t.SeenSections();
    j["sections_missing"] = t.MissingSections();
    j["sections_received"] = t.sectionsReceived;
    j["repeats"] = t.repeats;
    j["version_changes"] = t.versionChanges;
    j["previous_version"] = t.previousVersion ? Json(*t.previousVersion) : Json(nullptr);
    j["complete"] = t.Complete();
    j["attributes"] = t.attributes ? AdAttributesJson(t, decoder) : Json(nullptr);
    // The picture is described, not embedded: its size, extension and a CRC-32/MPEG-2 of the
    // assembled bytes. The picture stays null until the table is complete.
    if (t.Complete()) {
      const auto picture = t.Picture();
      j["picture"] = {{"bytes", picture.size()},
                      {"extension", std::string(PictureExtension(t))},
                      {"crc32_mpeg2", ts::ComputeCrc32Mpeg2(picture)}};
    } else {
      j["picture"] = nullptr;
    }
    ads.push_back(std::move(j));
  }
  doc["ad_tables"] = std::move(ads);

  // Without any received channel section, channel_table is null.
  if (const auto& table = m.Channels()) {
    Json c;
    c["version"] = table->version;
    c["last_section_number"] = table->lastSectionNumber;
    c["sections_seen"] = table->SeenSections();
    c["sections_missing"] = table->MissingSections();
    c["sections_received"] = table->sectionsReceived;
    c["version_changes"] = table->versionChanges;
    if (table->time) {
      const LocalTime& t = *table->time;
      // The local time is kept as text with this machine's UTC offset, and also as separate
      // numeric fields.
      c["local_time"] = {{"text", TimeText(t)}, {"utc_offset", UtcOffsetText(t)},
                         {"year", t.year},   {"month", t.month},
                         {"day", t.day},        {"hour", t.hour},   {"minute", t.minute},
                         {"second", t.second}};
    } else {
      c["local_time"] = nullptr;
    }
    Json channels = Json::array();
    // Channels are listed section by section, and each entry records which section it came in.
    for (std::size_t s = 0; s < table->sectionChannels.size(); ++s) {
      for (const ChannelEntry& e : table->sectionChannels[s]) {
        channels.push_back({{"program_number", e.programNumber},
                            {"group", e.group},
                            {"address", Address(e)},
                            {"port", e.port},
                            {"name", decoder.Decode(e.name)},
                            {"name_hex", Hex(e.name)},
                            {"hd", e.hd},
                            {"section", s}});
      }
    }
    c["channels"] = std::move(channels);
    doc["channel_table"] = std::move(c);
  } else {
    doc["channel_table"] = nullptr;
  }

  const TimingSummary timing = TimingSummary::Of(m);
  Json tables = Json::array();
  for (const TimingSummary::Table& t : timing.tables) {
    // The channel table's row shows the channel table_id in place of its internal timing key.
    tables.push_back({{"table", t.name},
                      {"table_id", t.key == SectionTiming::kChannelTableKey ? Json(ChannelSection::kTableId) : Json(t.key)},
                      {"acquisition_s", OptionalSeconds(t.acquisition)},
                      {"repetition", RepetitionJson(t.repetition)}});
  }
  // "from" names the clock behind every figure: places in a file, or kernel receive stamps.
  doc["timing"] = {{"known", timing.known},
                   {"from", timing.fromFile ? "places in the file" : "kernel receive time stamps"},
                   {"file_datagrams_per_second", OptionalSeconds(timing.datagramsPerSecond)},
                   {"summary", timing.PlainWords()},
                   {"acquisition_s", {{"ads", OptionalSeconds(timing.adAcquisition)},
                                      {"channel_table", OptionalSeconds(timing.channelAcquisition)},
                                      {"all", OptionalSeconds(timing.allAcquisition)},
                                      {"last_pass", OptionalSeconds(timing.lastPassAcquisition)}}},
                   {"sections_missing", timing.missingSections},
                   {"ad_pass_s", {{"last", OptionalSeconds(timing.passLast)},
                                  {"min", OptionalSeconds(timing.passMin)},
                                  {"max", OptionalSeconds(timing.passMax)}}},
                   {"repetition", {{"ads", RepetitionJson(timing.adRepetition)},
                                   {"channel_table", RepetitionJson(timing.channelRepetition)}}},
                   {"tables", std::move(tables)}};

  Json history = Json::array();
  for (const VersionHistory::Change& c : m.Versions().Changes()) {
    const auto diff = VersionHistory::DiffOf(c);
    const bool ads = c.stream == VersionHistory::Stream::kAds;
    // Takes the list by value, so the diff is left as it is. Ads are shifted to their numbers,
    // channels keep their program numbers, as in VersionChangeText().
    auto plusOne = [&](std::vector<int> v) {
      if (ads) for (int& n : v) ++n;
      return v;
    };
    Json j;
    j["table"] = ads ? "ads" : "channel_table";
    j["from"] = c.from;
    j["to"] = c.to;
    j["at_s"] = OptionalSeconds(m.SecondsAt(c.tick));
    // The key names depend on the stream, such as ads_added or channels_added.
    j[ads ? "ads_added" : "channels_added"] = plusOne(diff.added);
    j[ads ? "ads_removed" : "channels_removed"] = plusOne(diff.removed);
    j[ads ? "ads_changed" : "channels_changed"] = plusOne(diff.changed);
    j["text"] = VersionChangeText(m, c);
    history.push_back(std::move(j));
  }
  doc["version_history"] = std::move(history);
  doc["version_changes"] = m.Versions().ChangeCount();

  const FaultLog& log = m.Faults();
  // Only kinds that occurred at least once appear in by_kind.
  Json byKind = Json::object();
  for (int k = 0; k < kFaultKindCount; ++k) {
    const auto kind = static_cast<FaultKind>(k);
    if (log.CountOf(kind) > 0) byKind[std::string(FaultKindName(kind))] = log.CountOf(kind);
  }
  Json list = Json::array();
  for (const Fault& f : log.Entries()) list.push_back(FaultJson(f));
  // "list" holds only the entries the log kept; "list_truncated" tells whether it dropped any.
  doc["faults"] = {{"faults", log.FaultCount()},
                   {"warnings", log.WarningCount()},
                   {"by_kind", std::move(byKind)},
                   {"list_truncated", log.Truncated()},
                   {"list", std::move(list)}};
  return doc;
}

// Starts with a blank line and the plain summary. When timing is not known, nothing else follows.
std::string ReportWriter::TimingText(const StreamMonitor& m) {
  const TimingSummary timing = TimingSummary::Of(m);
  std::string out = "\ntiming: " + timing.PlainWords() + "\n";
  if (!timing.known) return out;
  out += "  acquisition from joining: ads " + SecondsText(timing.adAcquisition) + ", channel table " +
         SecondsText(timing.channelAcquisition) + ", all " + SecondsText(timing.allAcquisition);
  if (timing.lastPassAcquisition) {
    out += Printf("; from the start of the last full pass %.1f s", *timing.lastPassAcquisition);
  }
  out += "\n";
  if (timing.passLast) {
    // A missing min or max prints as 0.00 next to a known last pass.
    out += Printf("  ad stream pass: last %.2f s (min %.2f, max %.2f)\n", *timing.passLast,
                  timing.passMin.value_or(0.0), timing.passMax.value_or(0.0));
  }
  out += "  repetition of a section: ads " + RepetitionText(timing.adRepetition) + "\n";
  out += "  repetition of a section: channel table " + RepetitionText(timing.channelRepetition) + "\n";
  for (const TimingSummary::Table& t : timing.tables) {
    out += "  " + t.name + ": all sections after " + SecondsText(t.acquisition) + ", repeated " +
           RepetitionText(t.repetition) + "\n";
  }
  return out;
}

// `index` is 0-based and prints one higher, so index 0 prints "second 1". A second not kept or not
// yet reached reads as zero datagrams. The fault count is the total so far, not that second's.
std::string ReportWriter::SecondLine(const StreamMonitor& m, std::size_t index) {
  const RateMeter::Second all = m.Rate().At(index);
  const RateMeter::Second ad = m.AdRate().At(index);
  return Printf("second %zu: %llu datagrams, %.1f KB/s wire, %.1f KB/s as sent (564 B each); ad "
                "PID %llu datagrams; faults so far %llu",
                index + 1, static_cast<unsigned long long>(all.datagrams),
                RateMeter::WireKiloBytes(all), RateMeter::SenderKiloBytes(all),
                static_cast<unsigned long long>(ad.datagrams),
                static_cast<unsigned long long>(m.Faults().FaultCount()));
}

std::string ReportWriter::ToText(const StreamMonitor& m, TextDecoder& decoder,
                                 const ReportSource& source) {
  std::string out;
  // The text source line mirrors the JSON: path for a file, group and interface otherwise.
  if (source.kind == "file") {
    out += "source: file " + source.path + "\n";
  } else {
    out += "source: group " + source.group + " on interface " + source.interface + "\n";
  }
  if (m.NothingReceived()) {
    out += "received: nothing received\n";
  } else {
    out += Printf("received: %llu datagrams, %llu packets, %llu bytes, %llu sections (%llu with a bad CRC)\n",
                static_cast<unsigned long long>(m.Datagrams()),
                static_cast<unsigned long long>(m.Packets()),
                static_cast<unsigned long long>(m.Bytes()),
                static_cast<unsigned long long>(m.Sections()),
                static_cast<unsigned long long>(m.BadSections()));
    if (m.DuplicatesDropped() > 0) {
      out += Printf("duplicate packets dropped: %llu\n",
                    static_cast<unsigned long long>(m.DuplicatesDropped()));
    }
  }
  for (const auto& [pid, skipped] : m.JoinedMidSection()) {
    out += Printf("joined mid-section: PID 0x%04X, %llu packet(s) before its first section start "
                  "(normal when joining a running stream)\n",
                  pid, static_cast<unsigned long long>(skipped));
  }
  std::string pids;
  for (const auto& [pid, count] : m.PacketsPerPid()) {
    pids += Printf("%s0x%04X: %llu", pids.empty() ? "" : ", ", pid, static_cast<unsigned long long>(count));
  }
  out += "packets per PID: " + (pids.empty() ? std::string("none") : pids) + "\n";
  // Rates appear only once the meter has started and at least one packet has arrived.
  if (m.Rate().Started() && m.Packets() > 0) {
    auto rateLine = [&out](const char* label, const RateMeter& r) {
      out += Printf("%s: %.1f datagrams/s, %.1f KB/s on the wire, %.1f KB/s as the sender counts "
                    "(564 B a datagram), over %.1f s\n",
                    label, r.DatagramsPerSecond(), r.WireKiloBytesPerSecond(),
                    r.SenderKiloBytesPerSecond(), r.ElapsedSeconds());
    };
    rateLine("rate (all)", m.Rate());
    // The ad PID line is added only when the ad meter has seen a datagram or a start.
    if (m.AdRate().Started()) rateLine("rate (ad PID)", m.AdRate());
  }
  const PassTimer& pass = m.AdPass();
  // Without milliseconds (file input), only the packet count of the last pass is printed.
  if (pass.Passes() > 0) {
    if (pass.LastMs() >= 0) {
      out += Printf("ad stream pass: %llu measured, last %lld ms (min %lld, max %lld), %lld packets\n",
                    static_cast<unsigned long long>(pass.Passes()), static_cast<long long>(pass.LastMs()),
                    static_cast<long long>(pass.MinMs()), static_cast<long long>(pass.MaxMs()),
                    static_cast<long long>(pass.LastPackets()));
    } else {
      out += Printf("ad stream pass: %llu measured, %lld packets\n",
                    static_cast<unsigned long long>(pass.Passes()),
                    static_cast<long long>(pass.LastPackets()));
    }
  } else if (m.Packets() > 0) {
    out += "ad stream pass: not measured (no section came around again)\n";
  }

  out += TimingText(m);

  if (!m.Versions().Changes().empty()) {
    out += Printf("\nversion changes: %llu\n", static_cast<unsigned long long>(m.Versions().ChangeCount()));
    for (const auto& c : m.Versions().Changes()) out += "  " + VersionChangeText(m, c) + "\n";
  }

  out += Printf("\nad tables on PID 0x%04X: %zu\n", m.Options().adPid, m.AdTables().size());
  for (const auto& [id, table] : m.AdTables()) AppendAdText(out, table, decoder);

  out += Printf("\nchannel table on PID 0x%04X: ", m.Options().channelPid);
  if (const auto& table = m.Channels()) {
    out += Printf("version %u, sections %zu/%d (missing %s), %llu received",
                  table->version, table->SeenSections().size(), table->SectionCount(),
                  SectionList(table->MissingSections()).c_str(),
                  static_cast<unsigned long long>(table->sectionsReceived));
    out += ", local time " +
           (table->time ? TimeText(*table->time) + " (" + UtcOffsetText(*table->time) + " here)"
                        : std::string("?")) +
           "\n";
    const auto channels = table->Channels();
    out += Printf("  %zu channel(s)\n", channels.size());
    for (const ChannelEntry& e : channels) {
      // Fixed widths keep the program and group columns aligned, for example "program    12  group
      // 3".
      out += Printf("  program %5u  group %3u  %s:%u  %s  \"", e.programNumber, e.group,
                    Address(e).c_str(), e.port, e.hd ? "HD" : "SD");
      out += decoder.Decode(e.name) + "\"\n";
    }
  } else {
    out += "not received\n";
  }

  const FaultLog& log = m.Faults();
  out += Printf("\nfaults: %llu, warnings: %llu\n", static_cast<unsigned long long>(log.FaultCount()),
                static_cast<unsigned long long>(log.WarningCount()));
  // Counts first, then a few of each kind: a flood of one kind must not
  // hide the others. The JSON report keeps every one.
  std::array<std::uint64_t, kFaultKindCount> shown{};
  // First the count of every kind that occurred, in kind order.
  for (int k = 0; k < kFaultKindCount; ++k) {
    const auto kind = static_cast<FaultKind>(k);
    if (log.CountOf(kind) == 0) continue;
    out += Printf("  %8llu  %s\n", static_cast<unsigned long long>(log.CountOf(kind)),
                  std::string(FaultKindName(kind)).c_str());
  }
  // Then entries in log order, at most kTextFaultsPerKind of each kind. shown[] counts every entry
  // of a kind, including the skipped ones.
  for (const Fault& f : log.Entries()) {
    auto& count = shown[static_cast<std::size_t>(f.kind)];
    if (++count > ReportWriter::kTextFaultsPerKind) continue;
    out += Printf("  %s [%s] %s: ", f.severity == Severity::kFault ? "fault" : "warning",
                  std::string(FaultKindName(f.kind)).c_str(), DescribeWhere(f).c_str());
    out += f.message + "\n";
  }
  // For each kind past the limit, this says how many were left out. With a limit of 20, a kind
  // counted 500 times reports 480 more.
  for (int k = 0; k < kFaultKindCount; ++k) {
    const auto kind = static_cast<FaultKind>(k);
    if (log.CountOf(kind) <= ReportWriter::kTextFaultsPerKind) continue;
    out += Printf("  ... and %llu more [%s] (all of them in --json)\n",
                  static_cast<unsigned long long>(log.CountOf(kind) - ReportWriter::kTextFaultsPerKind),
                  std::string(FaultKindName(kind)).c_str());
  }
  // Printed when the log dropped entries, so the listed faults are known to be only part of those
  // seen.
  if (log.Truncated()) {
    out += Printf("  (the report keeps the first %zu faults and %zu warnings)\n", FaultLog::kMaxKept,
                  FaultLog::kMaxKept);
  }
  return out;
}

}  // namespace stbmon
