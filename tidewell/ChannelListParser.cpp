/*
 * Parses the bytes of a channel list file into a ChannelListRead. ParseChannelList cuts the bytes
 * into bounded pieces, checks the first for the header and passes each later piece to AcceptLine
 * with its line number and whether it starts a line; AcceptLine dispatches on the keyword after
 * '@', and AcceptEntry splits @mcast records into fields. Each line taken is marked in taken_, and
 * KeepUnusedLines then walks the bytes again, keeping every other line after the header with an
 * anchor to the record before it. Refusals go to the sink and to badLines; warnings go out as
 * notices only.
 */
#include "tidewell/ChannelListParser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "common/sink/Ipv4Address.h"
#include "common/text/DecimalText.h"
#include "common/ts/Section.h"
#include "tidewell/ChannelEdit.h"

namespace tidewell {
namespace {

constexpr std::string_view kHeader = "IPTV multicast IP List";

constexpr std::string_view kMsgEmptyFile1 = "错误的配置文件:";
constexpr std::string_view kMsgBadHeader = "错误的配置文件!";
constexpr std::string_view kMsgUnknownKeyword = "未知格式:";
constexpr std::string_view kMsgBadAddress = "错误的IP地址";
constexpr std::string_view kMsgIncomplete1 = "参数不完整(";
constexpr std::string_view kMsgIncomplete2 =
    "),正确的格式:@mcast:1:name:multicast:port:note:group_ID#,缺参数";

constexpr std::string_view kMsgCutShort =
    "no \"@end#\" line: the file ends early (cut short, or still being written)";
constexpr std::string_view kMsgAfterEnd = "after the \"@end#\" line: not read";
constexpr std::string_view kMsgNotARecord = "not a record of the list (records start with @)";
constexpr std::string_view kMsgNoColon = "no ':' after the record's name";

enum Field : std::size_t { kNumber, kName, kAddress, kPort, kRemark, kGroup, kHd, kFieldCount };
// Bits 0 to 5 are number, name, address, port, remark and group; bit 6, the HD flag, lies outside
// the mask.
constexpr unsigned kRequiredMask = 0x3F;  // fields 1 to 6; the HD flag is optional
// Names cover only bits 0 to 4, so a missing group is never named in the refusal.
constexpr std::array<std::string_view, 5> kFieldNames = {"number", "name", "mcast", "port", "note"};

// Takes one piece off the front of `rest`: up to `maxChars` bytes, ending
// after a line end: CR LF, LF, or a CR alone (files saved by old Mac
// editors). False when nothing was left.
bool ReadPiece(std::string_view& rest, std::size_t maxChars, std::string& piece) {
  // Example: rest "ab\r\ncd" with maxChars 3 cuts at "ab\r", finds the CR at 2, sees the LF after
  // it and takes "ab\r\n". With no line end in the first maxChars bytes, the piece is that many
  // bytes and the line goes on in the next piece.
  std::size_t length = std::min(rest.size(), maxChars);
  const std::size_t end = rest.substr(0, length).find_first_of("\r\n");
  if (end != std::string_view::npos) {
    length = end + 1;
    if (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') length = end + 2;
  }
  piece.assign(rest.substr(0, length));
  rest.remove_prefix(length);
  return !piece.empty();
}

bool EndsLine(std::string_view piece) {
  return piece.ends_with('\n') || piece.ends_with('\r');
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Bytes after a NUL are ignored when a line is judged, while Refuse still records the whole piece.
std::string_view UpToNul(std::string_view piece) { return piece.substr(0, piece.find('\0')); }

std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The wire fields a stored number goes out in; a value outside is sent as
// its low bits, which the operator is told about.
using WireField = ChannelListParser::WireField;
constexpr WireField kProgramNumberField{"program number", 0xFFFF};
constexpr WireField kPortField{"port", 0xFFFF};
constexpr WireField kGroupField{"group", 0xFFFF};
constexpr WireField kHdField{"HD flag", 1};
constexpr WireField kVersionField{"version", 0xFF};

// Negative values never fit.
bool Fits(std::int64_t value, const WireField& field) { return value >= 0 && value <= field.max; }

std::string DoesNotFit(const WireField& field, std::int64_t value, std::int64_t sent) {
  return std::string(field.name) + " " + std::to_string(value) + " does not fit 0-" +
         std::to_string(field.max) + "; " + std::to_string(sent) + " will be sent";
}

std::string HexUpper(unsigned value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%X", value);
  return text.data();
}

}  // namespace

// Every number of the file goes through this one conversion, with overflow handled by
// kWrapToInt32.
std::int32_t DecimalToInt(std::string_view text) {
  return text::ReadDecimal(text, text::DecimalOverflow::kWrapToInt32);
}

ChannelListParser::ChannelListParser(std::string_view path, ChannelListRead& out,
                                     platform::LineSink& messages)
    : path_(path), out_(out), messages_(messages) {}

void ChannelListParser::RejectEmptyFile() {
  // The line part is the (empty) line that was read.
  messages_.AddLine(Place(1) + std::string(kMsgEmptyFile1) + path_ + ",;");
}

std::string ChannelListParser::Place(std::size_t lineNumber) const {
  return path_ + ":" + std::to_string(lineNumber) + ": ";
}

void ChannelListParser::Warn(std::size_t lineNumber, const std::string& text) {
  messages_.AddNotice(Place(lineNumber) + text);
}

void ChannelListParser::Refuse(std::size_t lineNumber, std::string_view line,
                               const std::string& reason) {
  messages_.AddLine(Place(lineNumber) + reason);
  // Recorded without its line end, so the front ends can show the text on one line.
  out_.badLines.push_back({lineNumber, std::string(WithoutLineEnd(line)), reason});
}

void ChannelListParser::WarnIfNotFit(std::size_t lineNumber, const WireField& field,
                                     std::int32_t value, std::int64_t sent) {
  if (!Fits(value, field)) Warn(lineNumber, DoesNotFit(field, value, sent));
}

void ChannelListParser::ReportCutShort(std::size_t lineNumber) {
  // Kept among the bad lines, which the front ends name with the others.
  out_.badLines.push_back({lineNumber, {}, std::string(kMsgCutShort)});
}

bool IsChannelListHeader(std::string_view firstLine) {
  return WithoutLineEnd(UpToNul(firstLine)).starts_with(kHeader);
}

bool ChannelListParser::AcceptFirstLine(std::string_view piece) {
  if (!IsChannelListHeader(piece)) {
    messages_.AddLine(Place(1) + std::string(kMsgBadHeader));
    return false;
  }
  Take(1, Taken::kHeader);
  return true;
}

void ChannelListParser::Take(std::size_t lineNumber, Taken what) {
  // Grows the table to reach lineNumber; index 0 is never used, as lines count from 1.
  if (taken_.size() <= lineNumber) taken_.resize(lineNumber + 1, Taken::kNone);
  taken_[lineNumber] = what;
}

void ChannelListParser::AcceptLine(std::string_view piece, std::size_t lineNumber,
                                   bool lineStart) {
  const std::string_view line = UpToNul(piece);
  // After @end nothing is parsed; only pieces that start a non-blank line are refused, so the rest
  // of a long line is not refused a second time.
  if (out_.endSeen) {
    if (lineStart && !IsBlank(piece)) Refuse(lineNumber, piece, std::string(kMsgAfterEnd));
    return;
  }
  if (!line.starts_with('@')) {
    // The rest of a long line is no line of its own.
    if (lineStart && !IsBlank(piece)) Refuse(lineNumber, piece, std::string(kMsgNotARecord));
    return;
  }
  // Any line that starts "@end" ends the list, whatever follows those four bytes.
  if (line.starts_with("@end")) {
    out_.endSeen = true;
    Take(lineNumber, Taken::kEnd);
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return Refuse(lineNumber, piece, std::string(kMsgNoColon));
  // Example: "@freq:20#\r\n" gives keyword "freq" and value "20#\r\n".
  const std::string_view keyword = line.substr(1, colon - 1);
  const std::string_view value = line.substr(colon + 1);
  // The value ends at '#' or at the line end; the conversion stops at the
  // first non-digit anyway.
  if (keyword == "freq") {
    const std::int32_t period = DecimalToInt(value);
    // Example: a period of -5 is clamped to 10, and the warning reads "send period -5 ms is
    // outside 10-60000; 10 is used".
    out_.sendPeriodMs = ClampSendPeriod(period);
    Take(lineNumber, Taken::kFreq);
    if (period < static_cast<std::int64_t>(kMinSendPeriodMs) ||
        period > static_cast<std::int64_t>(kMaxSendPeriodMs))
      Warn(lineNumber, "send period " + std::string(WithoutLineEnd(value.substr(0, value.find('#')))) +
                           " ms is outside " + std::to_string(kMinSendPeriodMs) + "-" +
                           std::to_string(kMaxSendPeriodMs) + "; " +
                           std::to_string(*out_.sendPeriodMs) + " is used");
  } else if (keyword == "version") {
    const std::int32_t version = DecimalToInt(value);
    // Only the low 8 bits are stored; the warning gives the stored value masked with
    // ts::kVersionMask as what is sent.
    out_.version = static_cast<std::uint8_t>(version);
    Take(lineNumber, Taken::kVersion);
    WarnIfNotFit(lineNumber, kVersionField, version, *out_.version & ts::kVersionMask);
  } else if (keyword == "index") {
    out_.orderByNumber = DecimalToInt(value) != 0;
    Take(lineNumber, Taken::kIndex);
  } else if (keyword == "mcast") {
    // AcceptEntry refuses by returning without a push, so the growth of entries is how acceptance
    // is seen; only then is the line marked taken.
    const std::size_t before = out_.entries.size();
    AcceptEntry(line, value, lineNumber);
    if (out_.entries.size() > before) {
      Take(lineNumber, Taken::kEntry);
      entryLines_.push_back(lineNumber);
    }
  } else {
    // Names differ in case or spacing from a record the reader takes, or a
    // setting of a later version: not read, so the read is not whole.
    Refuse(lineNumber, piece, std::string(kMsgUnknownKeyword) + std::string(keyword));
  }
}

void ChannelListParser::KeepUnusedLines(std::string_view bytes) {
  LineAnchor anchor;
  std::size_t entry = 0;
  std::size_t lineNumber = 1;
  while (!bytes.empty()) {
    std::size_t end = bytes.find_first_of("\r\n");
    std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end != std::string_view::npos && bytes[end] == '\r' && next < bytes.size() &&
        bytes[next] == '\n')
      ++next;
    const std::string_view line = bytes.substr(0, std::min(end, bytes.size()));
    const Taken taken = lineNumber < taken_.size() ? taken_[lineNumber] : Taken::kNone;
    switch (taken) {
      case Taken::kNone:
        if (lineNumber > 1) out_.keptLines.push_back({lineNumber, std::string(line), anchor});
        break;
      case Taken::kHeader:
        anchor = {LineAnchor::After::kHeader, std::nullopt};
        break;
      case Taken::kFreq:
        anchor = {LineAnchor::After::kFreq, std::nullopt};
        break;
      case Taken::kVersion:
        anchor = {LineAnchor::After::kVersion, std::nullopt};
        break;
      case Taken::kIndex:
        anchor = {LineAnchor::After::kIndex, std::nullopt};
        break;
      case Taken::kEntry:
        // The n-th taken @mcast line anchors to the n-th entry, as entries are pushed in the order
        // their lines are taken.
        if (entry < out_.entries.size())
          anchor = {LineAnchor::After::kEntry, out_.entries[entry++]};
        break;
      case Taken::kEnd:
        anchor = {LineAnchor::After::kEnd, std::nullopt};
        break;
    }
    bytes.remove_prefix(next);
    ++lineNumber;
  }
}

void ChannelListParser::AcceptEntry(std::string_view line, std::string_view rest,
                                    std::size_t lineNumber) {
  // Checked before any field, so the record past the bound is refused whole.
  if (out_.entries.size() >= kMaxChannels) {
    Refuse(lineNumber, line, "more than " + std::to_string(kMaxChannels) + " channels");
    return;
  }
  ChannelEntry entry;
  std::string_view writtenAddress;
  std::int32_t hd = 0;  // as written, before its low 8 bits are kept
  unsigned mask = 0;
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    // Fields 1 to 4 end at a colon only; the last three at a colon if the
    // rest holds one, else at '#'. A field without its end is not taken.
    std::size_t end = rest.find(':');
    if (end == std::string_view::npos && field >= kRemark) end = rest.find('#');
    // A skipped field consumes nothing, so the next field searches the same text.
    if (end == std::string_view::npos) continue;
    const std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    switch (field) {
      case kNumber:
        entry.number = DecimalToInt(text);
        break;
      case kName:
        if (text.size() > kMaxNameBytes)
          return Refuse(lineNumber, line, "name longer than 127 bytes");
        entry.name = text;
        break;
      case kAddress:
        if (text.size() > kMaxAddressBytes)
          return Refuse(lineNumber, line, "multicast address longer than 19 bytes");
        if (sink::InetAddr(text) == sink::kNoneAddress)
          return Refuse(lineNumber, line, std::string(kMsgBadAddress));
        // Zero-padded octets mean their decimal value, shown and sent alike.
        entry.address = DecimalDottedAddress(text).value_or(std::string(text));
        writtenAddress = text;
        break;
      case kPort:
        entry.port = DecimalToInt(text);
        break;
      case kRemark:
        if (text.size() > kMaxRemarkBytes)
          return Refuse(lineNumber, line, "remark longer than 127 bytes");
        entry.remark = text;
        break;
      case kGroup:
        entry.group = DecimalToInt(text);
        break;
      case kHd:
        hd = DecimalToInt(text);
        // The value as written is kept for the warning; the stored flag is its low 8 bits, so 257
        // is stored as 1.
        entry.hd = static_cast<std::uint8_t>(hd);
        break;
      default:
        break;
    }
    mask |= 1u << field;
  }
  // The mask shows in hex in the refusal: the 0x17 example gives "(17)" and names 'port'.
  if ((mask & kRequiredMask) != kRequiredMask) {
    std::string message =
        std::string(kMsgIncomplete1) + HexUpper(mask) + std::string(kMsgIncomplete2);
    for (std::size_t field = 0; field < kFieldNames.size(); ++field) {
      if ((mask & (1u << field)) == 0) message += "'" + std::string(kFieldNames[field]) + "',";
    }
    return Refuse(lineNumber, line, message);
  }
  // Said only for an entry that is taken, once its line is known good.
  for (const std::string& warning : ChannelAddressWarnings(writtenAddress, entry.port))
    Warn(lineNumber, warning);
  // Each value outside 0-65535 is warned with its low 16 bits: port 70000 is sent as 4464.
  WarnIfNotFit(lineNumber, kProgramNumberField, entry.number, entry.number & 0xFFFF);
  WarnIfNotFit(lineNumber, kPortField, entry.port, entry.port & 0xFFFF);
  WarnIfNotFit(lineNumber, kGroupField, entry.group, entry.group & 0xFFFF);
  if (!Fits(hd, kHdField))
    Warn(lineNumber, "HD flag " + std::to_string(hd) + " is not 0 or 1; " +
                         std::to_string(entry.hd) +
                         " will be sent, which the boxes take for a fault");
  out_.entries.push_back(std::move(entry));
}

ParseOutcome ParseChannelList(std::string_view bytes, std::string_view path, ChannelListRead& out,
                              platform::LineSink& messages) {
  ChannelListParser parser(path, out, messages);
  const std::string_view whole = bytes;
  std::string piece;
  piece.reserve(kLineChars);
  // The first piece is bounded by kFirstLineChars; no bytes at all makes the file empty.
  if (!ReadPiece(bytes, kFirstLineChars, piece)) {
    parser.RejectEmptyFile();
    return {FileStart::kEmpty, 0};
  }
  if (!parser.AcceptFirstLine(piece)) return {FileStart::kBadHeader, 0};
  std::size_t line = EndsLine(piece) ? 2 : 1;
  bool lineStart = EndsLine(piece);
  while (ReadPiece(bytes, kLineChars, piece)) {
    parser.AcceptLine(piece, line, lineStart);
    lineStart = EndsLine(piece);
    if (lineStart) ++line;
  }
  // A file without @end is still loaded; the missing end is recorded among the bad lines, at the
  // number of the line after the last.
  if (!out.endSeen) parser.ReportCutShort(line);
  // Runs over the whole untouched bytes, after every line has been marked.
  parser.KeepUnusedLines(whole);
  return {FileStart::kHeader, out.entries.size()};
}

}  // namespace tidewell
