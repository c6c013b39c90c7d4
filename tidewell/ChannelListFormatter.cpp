#include "tidewell/ChannelListFormatter.h"

namespace tidewell {
namespace {

// Numbers go out as the C library's "%d" prints them; the send period is
// unsigned but written through that format too, so it reads back unchanged.
std::string Decimal(std::int32_t value) { return std::to_string(value); }

}  // namespace

std::string FormatChannelList(const ChannelList& list) {
  std::string out;
  out.reserve(64 + list.Count() * 96);
  out += "IPTV multicast IP List\r\n";
  out += "@freq:" + Decimal(static_cast<std::int32_t>(list.sendPeriodMs)) + "#\r\n";
  out += "@version:" + Decimal(list.version) + "#\r\n";
  out += "@index:" + Decimal(list.orderByNumber ? 1 : 0) + "#\r\n";
  for (const ChannelEntry& e : list.Entries()) {
    out += "@mcast:" + Decimal(e.number);
    out += ":" + e.name;
    out += ":" + e.address;
    out += ":" + Decimal(e.port);
    out += ":" + e.remark;
    out += ":" + Decimal(e.group);
    out += ":" + Decimal(e.hd) + "#\r\n";
  }
  out += "@end#\r\n";
  return out;
}

}  // namespace tidewell
