#include "sink/Ipv4Address.h"

#include <arpa/inet.h>

namespace sink {

std::uint32_t InetAddr(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return kNoneAddress;
  const std::string copy(text);
  return ::inet_addr(copy.c_str());
}

std::uint32_t ApplyAdapterText(std::string_view text, std::uint32_t current) {
  if (text == "Default") return current;
  // Only the strict dotted-decimal form names an adapter.
  if (text.find('\0') != std::string_view::npos) return kAnyAddress;
  in_addr addr{};
  const std::string copy(text);
  if (::inet_pton(AF_INET, copy.c_str(), &addr) != 1) return kAnyAddress;
  return addr.s_addr;
}

bool IsAdapterText(std::string_view text) {
  if (text == "Default") return true;
  if (text.find('\0') != std::string_view::npos) return false;
  in_addr addr{};
  const std::string copy(text);
  return ::inet_pton(AF_INET, copy.c_str(), &addr) == 1;
}

std::string FormatIpv4(std::uint32_t networkOrder) {
  char buffer[INET_ADDRSTRLEN] = {};
  in_addr addr{};
  addr.s_addr = networkOrder;
  ::inet_ntop(AF_INET, &addr, buffer, sizeof buffer);
  return buffer;
}

}  // namespace sink
