/*
 * Converts between IPv4 text and network-order 32-bit values: a strict dotted-decimal parse
 * decides adapter text, the looser inet_addr parse stays apart, and formatting and a loopback test
 * work on network-order values.
 */
#include "common/sink/Ipv4Address.h"

#include <arpa/inet.h>

#include <optional>
#include <string>

namespace sink {
namespace {

// Only the strict dotted-decimal form names an adapter; network order.
std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text) {
  // inet_pton reads a C string, so an embedded NUL would cut the text short; such text is refused
  // before the copy.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  in_addr addr{};
  const std::string copy(text);
  if (::inet_pton(AF_INET, copy.c_str(), &addr) != 1) return std::nullopt;
  return addr.s_addr;
}

}  // namespace

std::uint32_t InetAddr(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return kNoneAddress;
  const std::string copy(text);
  return ::inet_addr(copy.c_str());
}

std::uint32_t ApplyAdapterText(std::string_view text, std::uint32_t current) {
  if (text == kDefaultAdapterText) return current;
  return ParseDottedIpv4(text).value_or(kAnyAddress);
}

bool IsAdapterText(std::string_view text) {
  return text == kDefaultAdapterText || ParseDottedIpv4(text).has_value();
}

std::string FormatIpv4(std::uint32_t networkOrder) {
  char buffer[INET_ADDRSTRLEN] = {};
  in_addr addr{};
  addr.s_addr = networkOrder;
  ::inet_ntop(AF_INET, &addr, buffer, sizeof buffer);
  return buffer;
}

}  // namespace sink

namespace sink {

bool IsLoopbackAddress(std::uint32_t networkOrder) {
  constexpr std::uint32_t kLoopbackNet = 127;
  return (ntohl(networkOrder) >> 24) == kLoopbackNet;
}

}  // namespace sink
