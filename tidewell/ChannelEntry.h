#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tidewell {

// Widths of the text fields of an entry, in bytes; the reader refuses longer
// texts, so a record never outgrows its section.
constexpr std::size_t kMaxNameBytes = 127;
constexpr std::size_t kMaxAddressBytes = 19;
constexpr std::size_t kMaxRemarkBytes = 127;

// One IPTV channel as the operator keeps it. Texts are 8-bit bytes (GBK on
// the boxes), stored and sent as typed.
struct ChannelEntry {
  std::int32_t number = 0;
  std::string name;
  std::string address;  // multicast address text, kept as written
  std::int32_t port = 0;
  std::string remark;
  std::int32_t group = 0;
  std::uint8_t hd = 0;  // 0 or 1 when set by the window

  friend bool operator==(const ChannelEntry&, const ChannelEntry&) = default;
};

}  // namespace tidewell
