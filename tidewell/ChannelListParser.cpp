#include "tidewell/ChannelListParser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "sink/Ipv4Address.h"
#include "text/DecimalText.h"
#include "ts/Section.h"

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

enum Field : std::size_t { kNumber, kName, kAddress, kPort, kRemark, kGroup, kHd, kFieldCount };
constexpr unsigned kRequiredMask = 0x3F;  // fields 1 to 6; the HD flag is optional
constexpr std::array<std::string_view, 5> kFieldNames = {"number", "name", "mcast", "port", "note"};

// Takes one piece off the front of `rest`: up to `maxChars` bytes, ending
// after a '\n'. False when nothing was left.
bool ReadPiece(std::string_view& rest, std::size_t maxChars, std::string& piece) {
  std::size_t length = std::min(rest.size(), maxChars);
  const std::size_t newline = rest.substr(0, length).find('\n');
  if (newline != std::string_view::npos) length = newline + 1;
  piece.assign(rest.substr(0, length));
  rest.remove_prefix(length);
  return !piece.empty();
}

std::string_view UpToNul(std::string_view piece) { return piece.substr(0, piece.find('\0')); }

std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string LineMessage(std::size_t lineNumber, std::string_view what) {
  return "Channel list line " + std::to_string(lineNumber) + ": " + std::string(what) +
         "; reading stopped";
}

// The wire fields a stored number goes out in; a value outside is sent as
// its low bits, which the operator is told about.
struct WireField {
  std::string_view name;
  std::int64_t max;  // 0 is the least
};
constexpr WireField kProgramNumberField{"program number", 0xFFFF};
constexpr WireField kPortField{"port", 0xFFFF};
constexpr WireField kGroupField{"group", 0xFFFF};
constexpr WireField kHdField{"HD flag", 0xFF};
constexpr WireField kVersionField{"version", 0xFF};

bool Fits(std::int64_t value, const WireField& field) { return value >= 0 && value <= field.max; }

std::string DoesNotFit(std::size_t lineNumber, const WireField& field, std::int64_t value,
                       std::int64_t sent) {
  return "Channel list line " + std::to_string(lineNumber) + ": " + std::string(field.name) + " " +
         std::to_string(value) + " does not fit 0-" + std::to_string(field.max) + "; " +
         std::to_string(sent) + " will be sent";
}

void WarnIfNotFit(MessageSink& messages, std::size_t lineNumber, const WireField& field,
                  std::int32_t value) {
  if (!Fits(value, field))
    messages.ShowWarning(DoesNotFit(lineNumber, field, value, value & field.max));
}

std::string HexUpper(unsigned value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%X", value);
  return text.data();
}

}  // namespace

std::int32_t DecimalToInt(std::string_view text) {
  return text::ReadDecimal(text, text::DecimalOverflow::kWrapToInt32);
}

ChannelListParser::ChannelListParser(std::string_view path, ChannelListRead& out,
                                     MessageSink& messages)
    : path_(path), out_(out), messages_(messages) {}

void ChannelListParser::RejectEmptyFile() {
  // The line part is the (empty) line that was read.
  messages_.ShowMessage(std::string(kMsgEmptyFile1) + path_ + ",;");
}

bool IsChannelListHeader(std::string_view firstLine) {
  return WithoutLineEnd(UpToNul(firstLine)).starts_with(kHeader);
}

bool ChannelListParser::AcceptFirstLine(std::string_view piece) {
  if (!IsChannelListHeader(piece)) {
    messages_.ShowMessage(kMsgBadHeader);
    return false;
  }
  return true;
}

bool ChannelListParser::AcceptLine(std::string_view piece, std::size_t lineNumber) {
  const std::string_view line = UpToNul(piece);
  if (!line.starts_with('@')) return true;
  if (line.starts_with("@end")) return false;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view keyword = line.substr(1, colon - 1);
  const std::string_view value = line.substr(colon + 1);
  // The value ends at '#' or at the line end; the conversion stops at the
  // first non-digit anyway.
  if (keyword == "freq") {
    out_.sendPeriodMs = static_cast<std::uint32_t>(DecimalToInt(value));
  } else if (keyword == "version") {
    const std::int32_t version = DecimalToInt(value);
    out_.version = static_cast<std::uint8_t>(version);
    if (!Fits(version, kVersionField))
      messages_.ShowWarning(
          DoesNotFit(lineNumber, kVersionField, version, *out_.version & ts::kVersionMask));
  } else if (keyword == "index") {
    out_.orderByNumber = DecimalToInt(value) != 0;
  } else if (keyword == "mcast") {
    return AcceptEntry(value, lineNumber);
  } else {
    messages_.ShowMessage(std::string(kMsgUnknownKeyword) + std::string(keyword));
  }
  return true;
}

bool ChannelListParser::AcceptEntry(std::string_view rest, std::size_t lineNumber) {
  if (out_.entries.size() >= kMaxChannels) {
    messages_.ShowMessage(LineMessage(lineNumber, "more than 300 channels"));
    return false;
  }
  ChannelEntry entry;
  std::int32_t hd = 0;  // as written, before its low 8 bits are kept
  unsigned mask = 0;
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    // Fields 1 to 4 end at a colon only; the last three at a colon if the
    // rest holds one, else at '#'. A field without its end is not taken.
    std::size_t end = rest.find(':');
    if (end == std::string_view::npos && field >= kRemark) end = rest.find('#');
    if (end == std::string_view::npos) continue;
    const std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    switch (field) {
      case kNumber:
        entry.number = DecimalToInt(text);
        break;
      case kName:
        if (text.size() > kMaxNameBytes) {
          messages_.ShowMessage(LineMessage(lineNumber, "name longer than 127 bytes"));
          return false;
        }
        entry.name = text;
        break;
      case kAddress:
        if (text.size() > kMaxAddressBytes) {
          messages_.ShowMessage(LineMessage(lineNumber, "multicast address longer than 19 bytes"));
          return false;
        }
        if (sink::InetAddr(text) == sink::kNoneAddress) {
          messages_.ShowMessage(kMsgBadAddress);
          return false;
        }
        entry.address = text;
        break;
      case kPort:
        entry.port = DecimalToInt(text);
        break;
      case kRemark:
        if (text.size() > kMaxRemarkBytes) {
          messages_.ShowMessage(LineMessage(lineNumber, "remark longer than 127 bytes"));
          return false;
        }
        entry.remark = text;
        break;
      case kGroup:
        entry.group = DecimalToInt(text);
        break;
      case kHd:
        hd = DecimalToInt(text);
        entry.hd = static_cast<std::uint8_t>(hd);
        break;
      default:
        break;
    }
    mask |= 1u << field;
  }
  if ((mask & kRequiredMask) != kRequiredMask) {
    std::string message =
        std::string(kMsgIncomplete1) + HexUpper(mask) + std::string(kMsgIncomplete2);
    for (std::size_t field = 0; field < kFieldNames.size(); ++field) {
      if ((mask & (1u << field)) == 0) message += "'" + std::string(kFieldNames[field]) + "',";
    }
    messages_.ShowMessage(message);
    return false;
  }
  // Said only for an entry that is taken, once its line is known good.
  WarnIfNotFit(messages_, lineNumber, kProgramNumberField, entry.number);
  WarnIfNotFit(messages_, lineNumber, kPortField, entry.port);
  WarnIfNotFit(messages_, lineNumber, kGroupField, entry.group);
  WarnIfNotFit(messages_, lineNumber, kHdField, hd);
  out_.entries.push_back(std::move(entry));
  return true;
}

ParseOutcome ParseChannelList(std::string_view bytes, std::string_view path, ChannelListRead& out,
                              MessageSink& messages) {
  ChannelListParser parser(path, out, messages);
  std::string piece;
  piece.reserve(kLineChars);
  if (!ReadPiece(bytes, kFirstLineChars, piece)) {
    parser.RejectEmptyFile();
    return {FileStart::kEmpty, 0};
  }
  if (!parser.AcceptFirstLine(piece)) return {FileStart::kBadHeader, 0};
  std::size_t line = piece.back() == '\n' ? 2 : 1;
  while (ReadPiece(bytes, kLineChars, piece)) {
    if (!parser.AcceptLine(piece, line)) break;
    if (piece.back() == '\n') ++line;
  }
  return {FileStart::kHeader, out.entries.size()};
}

}  // namespace tidewell
