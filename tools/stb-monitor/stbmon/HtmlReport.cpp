/*
 * Builds one self-contained HTML page from a StreamMonitor's results. Render writes a verdict
 * banner, the source and capture facts and a plain-words timing summary, then the ads with their
 * pictures inlined as base64 data URIs on a scaled-down screen, the channel table, timing text,
 * version changes and an inline SVG rate plot. The fault list and per-PID table go right after the
 * summary when there are faults and at the end otherwise. Text from the input goes through Escape,
 * and stream texts are decoded by the caller's TextDecoder first. The helpers in the unnamed
 * namespace format counts, UTC times, the PID table and the plot.
 */
#include "tools/stb-monitor/stbmon/HtmlReport.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "common/cli/Version.h"
#include "common/ts/SectionPacketizer.h"
#include "tools/stb-monitor/stbmon/Printf.h"
#include "tools/stb-monitor/stbmon/TimingSummary.h"

namespace stbmon {
namespace {

// Ad positions and sizes are in the box's 1280x720 pixels; dividing by 4 maps them onto the
// 320x180 .screen box set in the page's CSS.
constexpr int kScreenWidth = 1280;  // the box's screen the positions refer to
constexpr int kScreenHeight = 720;
constexpr int kScreenScale = 4;     // drawn at a quarter
// With 5,000 kept entries the page lists 20 open and folds the next 1,980; the rest appear only in
// the JSON file.
constexpr std::size_t kFaultsShown = 20;      // listed open; the rest folded
constexpr std::size_t kFaultsInPage = 2000;    // the JSON file beside the page has them all
// The plot's drawing area is the SVG less the margin on every side: 640 by 120 pixels.
constexpr int kPlotWidth = 720;
constexpr int kPlotHeight = 200;
constexpr int kPlotMargin = 40;

// Indexed by the ad's pictureType code; a code past the end falls back to
// application/octet-stream.
constexpr std::array<const char*, 3> kMime = {"image/jpeg", "image/gif", "image/bmp"};
constexpr std::array<const char*, 3> kStbTypes = {"HD", "SD", "Both"};
constexpr std::array<const char*, 5> kAdTypes = {"Channel Adv", "Hang out Adv", "PowerOn Adv",
                                                 "Default Chn Adv", "OSD Adv"};

// Looks a code up by index: an absent code gives "?", code 2 in kAdTypes gives "PowerOn Adv (2)",
// and a code past the table gives "unknown (7)" and the like.
template <std::size_t N>
std::string Named(const std::array<const char*, N>& names, std::optional<std::uint16_t> code) {
  if (!code) return "?";
  return *code < N ? Printf("%s (%u)", names[*code], *code) : Printf("unknown (%u)", *code);
}

// Takes an optional number; empty prints "?".
std::string Num(auto value) { return value ? std::to_string(*value) : std::string("?"); }

// "3,482".
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right so earlier insertions do not shift later positions: "1234567"
  // becomes "1234,567" then "1,234,567"; three digits or fewer get none.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// Renders in UTC through POSIX gmtime_r; the 40-byte buffer holds the longest format used here,
// the 23-character date-time with " UTC".
std::string UtcText(std::int64_t unixSeconds, const char* format) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  ::gmtime_r(&t, &parts);
  char text[40];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// "20:41:07.123" (UTC) of a receive time stamp.
std::string ReceiveTime(std::int64_t ns) {
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  constexpr std::int64_t kNsPerMs = 1'000'000;
  // Splits nanoseconds into whole seconds and milliseconds: 73,267,123,456,789 ns gives 73,267 s,
  // which prints "20:21:07", and 123 ms, giving "20:21:07.123".
  return UtcText(ns / kNsPerSecond, "%H:%M:%S") + Printf(".%03lld", static_cast<long long>(ns % kNsPerSecond / kNsPerMs));
}

// The seconds of the rate plot in which faults were seen (of those kept).
std::set<std::int64_t> FaultSeconds(const FaultLog& log) {
  std::set<std::int64_t> seconds;
  for (const Fault& f : log.Entries()) {
    // Warnings are not marked, and entries with no rate-meter second (-1, as for file input) are
    // skipped.
    if (f.severity == Severity::kFault && f.where.second >= 0) seconds.insert(f.where.second);
  }
  return seconds;
}

// Packets, rate, faults and senders per PID.
std::string PidTable(const StreamMonitor& m) {
  // Counts faults per PID from kept entries only, so past FaultLog's cap the column undercounts,
  // which the note after the table tells the reader; faults with no PID land under -1 and match no
  // row.
  std::map<int, std::uint64_t> faults;
  for (const Fault& f : m.Faults().Entries()) {
    if (f.severity == Severity::kFault) ++faults[f.pid];
  }
  // No elapsed time leaves every rate cell as "-", avoiding a division by zero.
  const double elapsed = m.Rate().Started() ? m.Rate().ElapsedSeconds() : 0.0;
  std::string h = "<table id=\"pids\"><tr><th>PID</th><th>table</th><th>packets</th><th>rate</th><th>faults</th>"
                  "<th>senders</th></tr>";
  for (const auto& [pid, packets] : m.PacketsPerPid()) {
    // A PID that matches neither configured PID is labelled "other".
    const char* table = pid == m.Options().adPid ? "ads" : pid == m.Options().channelPid ? "channels" : "other";
    std::string senders;
    if (const auto it = m.SendersPerPid().find(pid); it != m.SendersPerPid().end()) {
      for (const DatagramSource& s : it->second) senders += (senders.empty() ? "" : ", ") + FormatSource(s);
    }
    const auto errors = faults.find(pid);
    h += Printf("<tr><td>0x%04X</td><td>%s</td><td>%s</td><td>%s</td><td%s>%s</td><td>%s</td></tr>", pid, table,
                Grouped(packets).c_str(),
                elapsed > 0 ? Printf("%.1f KB/s", static_cast<double>(packets * ts::kPacketBytes) /
                                                      RateMeter::kKiloByte / elapsed)
                                  .c_str()
                            : "-",
                errors != faults.end() ? " class=\"fault\"" : "",
                errors != faults.end() ? Grouped(errors->second).c_str() : "0", senders.empty() ? "-" : senders.c_str());
  }
  h += "</table>\n";
  if (m.Faults().Truncated()) h += "<p>Faults per PID count the faults kept in full.</p>\n";
  return h;
}

std::string RatePlot(const StreamMonitor& m, std::optional<double> configured) {
  const std::set<std::int64_t> faultSeconds = FaultSeconds(m.Faults());
  // The seconds kept and over; a probe left running keeps the latest day.
  const auto& seconds = m.Rate().Seconds();
  // n is the completed seconds since the first kept one, capped at what the meter stores, so the
  // plot never indexes past Seconds().
  const std::size_t n = std::min(m.Rate().CompletedSeconds() - m.Rate().FirstKeptSecond(), seconds.size());
  // Zero seconds means no receive times were measured, so the plot is replaced by a note.
  if (n == 0) return "<p>No receive times: the rate over time is measured on the network only.</p>";
  // The scale's top covers both the highest second and the configured rate, so the dashed
  // configured line stays inside the plot.
  double top = configured.value_or(0.0);
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, RateMeter::SenderKiloBytes(seconds[i]));
  // Adds 15% headroom, so a 200 KB/s peak gives a 230 KB/s top; with no data and no configured
  // rate the top is 1 so y never divides by zero.
  top = top <= 0 ? 1.0 : top * 1.15;
  const double w = kPlotWidth - 2 * kPlotMargin;
  const double h = kPlotHeight - 2 * kPlotMargin;
  // Maps a second index across the 640-pixel width: with n = 64, each second gets 10 pixels.
  auto x = [&](double s) { return kPlotMargin + w * s / static_cast<double>(std::max<std::size_t>(n, 1)); };
  // SVG y grows downwards, so rate 0 sits at the bottom edge and the top value at the top margin.
  auto y = [&](double kb) { return kPlotMargin + h - h * kb / top; };
  std::string svg = Printf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                           "role=\"img\" aria-label=\"received rate over time\">",
                           kPlotWidth, kPlotHeight);
  svg += Printf("<rect x=\"%d\" y=\"%d\" width=\"%.0f\" height=\"%.0f\" fill=\"#fafafa\" stroke=\"#999\"/>",
                kPlotMargin, kPlotMargin, w, h);
  std::string points;
  for (std::size_t i = 0; i < n; ++i) {
    const double kb = RateMeter::SenderKiloBytes(seconds[i]);
    // Each second is drawn as a flat segment from its start to its end at its own rate, giving a
    // step line rather than slopes between points.
    points += Printf("%.1f,%.1f %.1f,%.1f ", x(static_cast<double>(i)), y(kb), x(static_cast<double>(i + 1)), y(kb));
  }
  svg += "<polyline class=\"received\" fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\" points=\"" + points + "\"/>";
  // A red tick under every second with a fault.
  const auto first = static_cast<std::int64_t>(m.Rate().FirstKeptSecond());
  for (const std::int64_t second : faultSeconds) {
    // Fault seconds are absolute meter seconds; those before the first kept second or past the
    // plotted ones have no place on the axis.
    if (second < first || second >= first + static_cast<std::int64_t>(n)) continue;
    // The tick goes in the middle of its second's segment, and its tooltip numbers seconds from 1.
    const double at = x(static_cast<double>(second - first) + 0.5);
    svg += Printf("<line class=\"fault-mark\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#b71c1c\" "
                  "stroke-width=\"2\"><title>faults in second %lld</title></line>",
                  at, at, kPlotMargin + h - 10, kPlotMargin + h, static_cast<long long>(second + 1));
  }
  if (configured) {
    svg += Printf("<line class=\"configured\" x1=\"%d\" x2=\"%.0f\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#c62828\" "
                  "stroke-dasharray=\"6 4\"/>",
                  kPlotMargin, kPlotMargin + w, y(*configured), y(*configured));
    svg += Printf("<text x=\"%.0f\" y=\"%.1f\" font-size=\"11\" fill=\"#c62828\" text-anchor=\"end\">configured "
                  "%.1f KB/s</text>",
                  kPlotMargin + w - 4, y(*configured) - 4, *configured);
  }
  svg += Printf("<text x=\"%d\" y=\"%d\" font-size=\"11\">%.0f KB/s</text>", 2, kPlotMargin + 4, top);
  svg += Printf("<text x=\"%d\" y=\"%.0f\" font-size=\"11\">0</text>", 20, kPlotMargin + h + 4);
  svg += Printf("<text x=\"%.0f\" y=\"%d\" font-size=\"11\" text-anchor=\"end\">%zu s</text>", kPlotMargin + w,
                kPlotHeight - 12, n);
  svg += Printf("<text x=\"%d\" y=\"%d\" font-size=\"11\">0 s</text>", kPlotMargin, kPlotHeight - 12);
  svg += "</svg>";
  return svg;
}

}  // namespace

// Replaces the four characters that could end or open markup or a double-quoted attribute, which
// is how every attribute on this page is quoted; all other bytes pass through unchanged.
std::string HtmlReport::Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlReport::Base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started 3-byte group becomes 4 characters, so this is the exact output length.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits, missing bytes as zero, then emits four 6-bit indices;
    // the two bytes 0x4D 0x61 give "TWE=", with '=' for each missing byte.
    const std::uint32_t b = static_cast<std::uint32_t>(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[b >> 18 & 63];
    out += kAlphabet[b >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[b >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[b & 63] : '=';
  }
  return out;
}

std::string HtmlReport::Verdict(const StreamMonitor& m) {
  const FaultLog& log = m.Faults();
  if (log.FaultCount() == 0) {
    // Warnings alone still count as clean.
    return log.WarningCount() == 0 ? "Clean" : "Clean, " + Grouped(log.WarningCount()) + " warning(s)";
  }
  std::vector<std::pair<std::uint64_t, FaultKind>> kinds;
  for (int k = 0; k < kFaultKindCount; ++k) {
    const auto kind = static_cast<FaultKind>(k);
    if (log.CountOf(kind) > 0) kinds.emplace_back(log.CountOf(kind), kind);
  }
  // Most frequent kinds first; kinds with equal counts may come in either order.
  std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> parts;
  // A second sender explains the rest: it comes first.
  for (const auto& [pid, senders] : m.SendersPerPid()) {
    // PIDs with more than one sender are named only when a second-sender fault was counted at all.
    if (senders.size() > 1 && log.CountOf(FaultKind::kSecondSender) > 0) {
      parts.push_back(Printf("%zu senders on PID 0x%04X", senders.size(), pid));
    }
  }
  constexpr std::size_t kKindsNamed = 4;
  for (std::size_t i = 0; i < kinds.size() && i < kKindsNamed; ++i) {
    // When senders are already named, second_sender is not repeated, though it still takes one of
    // the four slots.
    if (kinds[i].second == FaultKind::kSecondSender && !parts.empty()) continue;
    parts.push_back(std::string(FaultKindName(kinds[i].second)) + " " + Grouped(kinds[i].first));
  }
  // An ellipsis marks kinds beyond the four named, e.g. "12 faults: crc 10, continuity 2" for two
  // kinds and no ellipsis.
  if (kinds.size() > kKindsNamed) parts.emplace_back("...");
  std::string text = Grouped(log.FaultCount()) + (log.FaultCount() == 1 ? " fault: " : " faults: ");
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text;
}

std::string HtmlReport::Render(const StreamMonitor& m, TextDecoder& decoder, const ReportSource& source,
                               std::optional<double> configured, const CaptureFacts& facts) {
  // The timing summary and the fault state are taken once, because both the summary line and the
  // section order depend on them.
  const TimingSummary timing = TimingSummary::Of(m);
  const FaultLog& log = m.Faults();
  const bool faulty = log.FaultCount() > 0;
  std::string h;
  h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>stb-monitor report</title>\n"
       "<style>body{font:14px sans-serif;margin:16px;color:#222}h1{font-size:20px}h2{font-size:16px;"
       "margin-top:24px;border-bottom:1px solid #ccc}table{border-collapse:collapse}td,th{border:1px solid #ccc;"
       "padding:2px 6px;text-align:left;vertical-align:top}.ad{display:flex;gap:16px;margin:8px 0}"
       ".screen{position:relative;width:320px;height:180px;background:#263238;overflow:hidden;flex:none}"
       ".screen img{position:absolute}.fault{color:#b71c1c}.warning{color:#e65100}.summary{font-size:16px;"
       "font-weight:bold}.verdict{font-size:22px;font-weight:bold;padding:12px 16px;border-radius:4px;color:#fff}"
       ".verdict.clean{background:#2e7d32}.verdict.faulty{background:#b71c1c}.facts{color:#555}"
       "details{margin-top:8px}</style></head><body>\n";
  h += std::string("<div class=\"verdict ") + (faulty ? "faulty" : "clean") + "\" id=\"verdict\">" +
       Escape(Verdict(m)) + "</div>\n";
  h += "<h1>What the boxes see</h1>\n<p>Source: " +
       Escape(source.kind == "file" ? "file " + source.path
                                    : "group " + source.group + " on interface " + source.interface) +
       Printf(" &middot; %llu packets, %llu sections (%llu with a bad CRC) &middot; %llu faults, %llu warnings</p>\n",
              static_cast<unsigned long long>(m.Packets()), static_cast<unsigned long long>(m.Sections()),
              static_cast<unsigned long long>(m.BadSections()),
              static_cast<unsigned long long>(log.FaultCount()),
              static_cast<unsigned long long>(log.WarningCount()));
  std::string captured;
  if (facts.startUnix) captured += "from " + UtcText(*facts.startUnix, "%Y-%m-%d %H:%M:%S UTC");
  if (facts.endUnix) captured += " to " + UtcText(*facts.endUnix, "%Y-%m-%d %H:%M:%S UTC");
  // Each capture fact appears only when known; the host is escaped, while the version string is
  // inserted as given.
  h += "<p class=\"facts\" id=\"facts\">" + (captured.empty() ? std::string() : "Captured " + captured + " &middot; ") +
       (facts.host.empty() ? std::string() : "host " + Escape(facts.host) + " &middot; ") + "stb-monitor " +
       std::string(cli::PackageVersion()) + "</p>\n";
  h += "<p class=\"summary\" id=\"summary\">" + Escape(timing.PlainWords()) + "</p>\n";

  std::string faults = Printf("<h2 id=\"faults\">Faults (%llu) and warnings (%llu)</h2>\n",
                              static_cast<unsigned long long>(log.FaultCount()),
                              static_cast<unsigned long long>(log.WarningCount()));
  // Entries are empty only when nothing at all was added, since the first add of either severity
  // is always kept.
  if (!log.Entries().empty()) {
    faults += "<table><tr><th>kind</th><th>count</th></tr>";
    // The count table lists kinds in enum order and skips kinds never seen.
    for (int k = 0; k < kFaultKindCount; ++k) {
      const auto kind = static_cast<FaultKind>(k);
      if (log.CountOf(kind) == 0) continue;
      faults += "<tr><td>" + std::string(FaultKindName(kind)) + "</td><td>" + Grouped(log.CountOf(kind)) + "</td></tr>";
    }
    faults += "</table>\n";
    const auto item = [](const Fault& f) {
      const bool fault = f.severity == Severity::kFault;
      return std::string("<li class=\"") + (fault ? "fault" : "warning") + "\">" +
             (f.where.receivedNs >= 0 ? ReceiveTime(f.where.receivedNs) + " " : std::string()) +
             (fault ? "fault" : "warning") + " [" + std::string(FaultKindName(f.kind)) + "] " +
             Escape(DescribeWhere(f)) + ": " + Escape(f.message) + "</li>";
    };
    faults += "<ul>";
    const auto& entries = log.Entries();
    for (std::size_t i = 0; i < entries.size() && i < kFaultsShown; ++i) faults += item(entries[i]);
    faults += "</ul>\n";
    if (entries.size() > kFaultsShown) {
      // Folds at most kFaultsInPage minus the 20 already open.
      const std::size_t folded = std::min(entries.size(), kFaultsInPage) - kFaultsShown;
      faults += "<details id=\"more-faults\"><summary>" + Grouped(folded) + " more</summary><ul>";
      for (std::size_t i = kFaultsShown; i < kFaultsShown + folded; ++i) faults += item(entries[i]);
      faults += "</ul></details>\n";
    }
    if (!facts.faultsFile.empty()) {
      faults += "<p>Every fault kept: <a href=\"" + Escape(facts.faultsFile) + "\">" + Escape(facts.faultsFile) +
                "</a> (JSON)" + (log.Truncated() ? "; past the first 50,000 of each severity they are counted only" : "") +
                ".</p>\n";
    }
  } else {
    faults += "<p>none</p>\n";
  }
  const std::string pids = "<h2 id=\"pid-table\">Per PID</h2>\n" + PidTable(m);

  // With faults, they and the PIDs come first: what went wrong before what came.
  if (faulty) h += pids + faults;
  h += Printf("<h2 id=\"ads\">Ads (%zu)</h2>\n", m.AdTables().size());
  for (const auto& [id, t] : m.AdTables()) {
    // Ads are numbered from 1 on the page while id is the table_id itself, so table_id 0x00 shows
    // as ad 1.
    h += Printf("<div class=\"ad\" id=\"ad-%d\"><div class=\"screen\" title=\"the box's %dx%d screen\">", id + 1,
                kScreenWidth, kScreenHeight);
    const AdAttributes* a = t.attributes ? &*t.attributes : nullptr;
    if (t.Complete()) {
      const auto picture = t.Picture();
      // The picture type is used only when section 0's attributes arrived and the code is in
      // kMime.
      const auto type = a && a->pictureType && *a->pictureType < kMime.size() ? kMime[*a->pictureType]
                                                                               : "application/octet-stream";
      // A missing position puts the picture at the top-left; posX 640 becomes left 160px, the
      // middle of the 320-pixel screen.
      const int left = a && a->posX ? *a->posX / kScreenScale : 0;
      const int top = a && a->posY ? *a->posY / kScreenScale : 0;
      // A positive width scales both sides by 4, a missing height becoming 0; otherwise the
      // picture is only capped at 160 pixels wide.
      const std::string size = a && a->width && *a->width > 0
                                   ? Printf(" width=\"%d\" height=\"%d\"", *a->width / kScreenScale,
                                            (a->height ? *a->height : 0) / kScreenScale)
                                   : std::string(" style=\"max-width:160px\"");
      h += Printf("<img alt=\"ad %d\" style=\"left:%dpx;top:%dpx\"%s src=\"data:%s;base64,", id + 1, left, top,
                  size.c_str(), type) +
           Base64(picture) + "\">";
    } else {
      h += Printf("<p style=\"color:#fff;padding:8px\">picture incomplete: sections %zu of %d</p>",
                  t.SeenSections().size(), t.SectionCount());
    }
    h += "</div><table>";
    // The value goes into the page as given, so texts from the stream are escaped by the callers.
    auto row = [&h](const char* key, const std::string& value) {
      h += std::string("<tr><th>") + key + "</th><td>" + value + "</td></tr>";
    };
    // The version field is unsigned, hence %u.
    row("ad", Printf("%d (table_id 0x%02X), version %u", id + 1, static_cast<unsigned>(id), t.version));
    if (a) {
      row("type", Escape(Named(kAdTypes, a->adType)));
      row("position", Num(a->posX) + ", " + Num(a->posY));
      row("size", Num(a->width) + " &times; " + Num(a->height));
      row("duration", Num(a->duration) + " s");
      row("text1", a->text1 ? Escape(decoder.Decode(*a->text1)) : "");
      row("text2", a->text2 ? Escape(decoder.Decode(*a->text2)) : "");
      row("STB type", Named(kStbTypes, a->stbType));
      std::string channels;
      if (a->channelPositions) {
        // Channel positions are joined with commas; an empty or absent list shows "none".
        for (auto p : *a->channelPositions) channels += (channels.empty() ? "" : ", ") + std::to_string(p);
      }
      row("channels", channels.empty() ? "none" : channels);
    } else {
      row("attributes", "section 0 not received");
    }
    row("picture", t.Complete() ? Printf("%zu bytes", t.KeptBytes()) : std::string("incomplete"));
    h += "</table></div>\n";
  }

  h += "<h2 id=\"channels\">Channel table</h2>\n";
  if (const auto& table = m.Channels()) {
    // Shows how many of the table's sections arrived, so a partial channel list can be told from a
    // short one.
    h += Printf("<p>version %u, sections %zu of %d</p>", table->version, table->SeenSections().size(),
                table->SectionCount());
    h += "<table><tr><th>number</th><th>name</th><th>address</th><th>port</th><th>HD</th><th>group</th></tr>";
    for (const ChannelEntry& e : table->Channels()) {
      // The name is decoded in the chosen code page and escaped; the address prints its four bytes
      // in stored order.
      h += Printf("<tr><td>%u</td><td>", e.programNumber) + Escape(decoder.Decode(e.name)) +
           Printf("</td><td>%u.%u.%u.%u</td><td>%u</td><td>%s</td><td>%u</td></tr>", e.address[0], e.address[1],
                  e.address[2], e.address[3], e.port, e.hd ? "HD" : "SD", e.group);
    }
    h += "</table>\n";
  } else {
    h += "<p>not received</p>\n";
  }

  // Timing and version-change texts come from ReportWriter and are escaped into a pre block, so
  // their line layout is kept.
  h += "<h2 id=\"timing\">Timing</h2>\n<pre>" + Escape(ReportWriter::TimingText(m)) + "</pre>\n";
  if (!m.Versions().Changes().empty()) {
    h += "<h2 id=\"versions\">Version changes</h2>\n<ul>";
    for (const auto& c : m.Versions().Changes()) h += "<li>" + Escape(ReportWriter::VersionChangeText(m, c)) + "</li>";
    h += "</ul>\n";
  }
  // The description mentions the configured rate only when one was given, matching the dashed line
  // RatePlot draws.
  h += "<h2 id=\"rate\">Received rate</h2>\n<p>Per second, as the sender counts (564 bytes a datagram)" +
       std::string(configured ? ", against the configured rate" : "") +
       "; a red tick marks a second with faults.</p>\n" + RatePlot(m, configured) + "\n";
  // A clean stream puts the PID table and the empty fault list last, after what was received.
  if (!faulty) h += pids + faults;
  h += "</body></html>\n";
  return h;
}

}  // namespace stbmon
