/*
 * Tests the address helpers: InetAddr's reading of the classic inet_addr forms, the rule that
 * turns an adapter text into an address, formatting, and the loopback check. Dotted gives each
 * expected value in network byte order through inet_pton.
 */
#include "common/sink/Ipv4Address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace sink {
namespace {

std::uint32_t Dotted(const char* text) {
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
  return a.s_addr;
}

TEST(Ipv4Address, InetAddrAcceptsTheClassicForms) {
  struct Case {
    std::string_view text;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"224.1.1.1", Dotted("224.1.1.1")},
      {"224.001.001.001", Dotted("224.1.1.1")},  // leading zero: octal 1
      {"0xE0.1.1.5", Dotted("224.1.1.5")},
      {"1.2.3", Dotted("1.2.0.3")},  // shortened form
      {"255.255.255.255", kNoneAddress},
      {"abc", kNoneAddress},
      {"", kNoneAddress},
      {std::string_view("1.2.3.4\0x", 9), kNoneAddress},
  };
  for (const auto& c : cases) EXPECT_EQ(InetAddr(c.text), c.expected) << c.text;
}

TEST(Ipv4Address, AdapterTextRule) {
  const std::uint32_t current = Dotted("10.0.0.7");
  // "Default" (this exact case) keeps the current address, other text is parsed as an address, and
  // text that does not parse gives 0.
  EXPECT_EQ(ApplyAdapterText("Default", 0), 0u);
  EXPECT_EQ(ApplyAdapterText("Default", current), current);
  EXPECT_EQ(ApplyAdapterText("default", current), 0u) << "case-sensitive";
  EXPECT_EQ(ApplyAdapterText("192.168.1.20", 0), Dotted("192.168.1.20"));
  EXPECT_EQ(ApplyAdapterText("abc", current), 0u);
  EXPECT_EQ(FormatIpv4(Dotted("192.168.1.20")), "192.168.1.20");
}

TEST(Ipv4AddressTest, LoopbackIsTheWhole127Net) {
  struct Row {
    const char* address;
    bool loopback;
  };
  const Row rows[] = {{"127.0.0.1", true},  {"127.255.1.2", true}, {"126.255.255.255", false},
                      {"128.0.0.1", false}, {"0.0.0.0", false},    {"10.127.0.1", false}};
  // Only a first byte of 127 counts as loopback; 127 in any other place does not.
  for (const Row& row : rows) EXPECT_EQ(IsLoopbackAddress(Dotted(row.address)), row.loopback) << row.address;
}

}  // namespace
}  // namespace sink
