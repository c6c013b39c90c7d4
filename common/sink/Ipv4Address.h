#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sink {

// IPv4 addresses are kept in network byte order, as the sockets API uses them.
constexpr std::uint32_t kAnyAddress = 0;
constexpr std::uint32_t kNoneAddress = 0xFFFFFFFFu;  // what inet_addr gives for bad text

// The group the boxes listen on: where both senders send unless told
// otherwise, and what the monitor joins.
inline constexpr std::string_view kBoxGroup = "224.1.1.1";
inline constexpr std::uint16_t kBoxPort = 10001;

// The sending adapter text that names no adapter: any interface, the
// system's routing picks one.
inline constexpr std::string_view kDefaultAdapterText = "Default";

// The classic inet_addr parser: dotted decimal, octal, hex and shortened
// dotted forms; kNoneAddress when the text does not parse (and for
// 255.255.255.255 itself). Text with an embedded NUL does not parse.
std::uint32_t InetAddr(std::string_view text);

// The sending adapter text rule: "Default" (exact) keeps `current`; any
// other text becomes its dotted-decimal address, or 0 when it does not parse.
std::uint32_t ApplyAdapterText(std::string_view text, std::uint32_t current);

// Whether `text` may name a sending adapter: "Default" or a strict
// dotted-decimal IPv4 address. A command line refuses anything else.
bool IsAdapterText(std::string_view text);

// Dotted-decimal form of a network-order address.
std::string FormatIpv4(std::uint32_t networkOrder);

// Whether a network-order address is a loopback one (127.0.0.0/8): a
// stream sent from it never leaves the machine.
bool IsLoopbackAddress(std::uint32_t networkOrder);

}  // namespace sink
