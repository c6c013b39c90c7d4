/*
 * Checks how stb-monitor's command line is parsed: the defaults with no arguments, every option
 * given at once, a table of refused arguments, and the usage text. CommandLine::Parse returns a
 * result holding either a command or an error, and these tests look only at those two parts.
 */
#include "tools/stb-monitor/stbmon/CommandLine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

namespace stbmon {
namespace {

CommandLineResult Parse(std::vector<std::string_view> args) { return CommandLine::Parse(args); }

// inet_addr gives the address in network byte order, so expected values compare in the same order
// as the parsed fields.
std::uint32_t Addr(const char* text) { return ::inet_addr(text); }

TEST(CommandLineTest, DefaultsJoinTheChannelGroup) {
  const auto result = Parse({});
  ASSERT_TRUE(result.command);
  EXPECT_EQ(result.command->group, Addr("224.1.1.1"));
  EXPECT_EQ(result.command->port, 10001);
  EXPECT_EQ(result.command->interface, 0u);
  EXPECT_FALSE(result.command->seconds);
  EXPECT_EQ(result.command->codePage, "GBK");
  EXPECT_EQ(result.command->adPid, 3);
  EXPECT_FALSE(result.command->json);
  EXPECT_FALSE(result.command->strict);
}

TEST(CommandLineTest, EveryOptionIsTaken) {
  const auto result = Parse({"--group", "239.1.2.3:5000", "--interface", "127.0.0.1", "--seconds", "2.5",
                             "--file", "x.ts", "--save-dir", "out", "--json", "--strict", "--codepage",
                             "UTF-8", "--ad-pid", "0x1F"});
  ASSERT_TRUE(result.command) << result.error;
  const MonitorCommand& c = *result.command;
  EXPECT_EQ(c.group, Addr("239.1.2.3"));
  EXPECT_EQ(c.port, 5000);
  EXPECT_EQ(c.interface, Addr("127.0.0.1"));
  EXPECT_EQ(c.seconds, 2.5);
  EXPECT_EQ(c.file, "x.ts");
  EXPECT_EQ(c.saveDir, "out");
  EXPECT_TRUE(c.json);
  EXPECT_TRUE(c.strict);
  EXPECT_EQ(c.codePage, "UTF-8");
  // The PID is also accepted in hex, so "0x1F" reads as 31.
  EXPECT_EQ(c.adPid, 0x1F);
}

TEST(CommandLineTest, BadArgumentsAreRefused) {
  // Each row must fail on its own; a bare address not led by an option is refused too.
  const std::vector<std::vector<std::string_view>> rows = {
      {"--group", "10.0.0.1:10001"},  // not multicast
      {"--group", "224.1.1.1"},       // no port
      {"--group", "224.1.1.1:0"},
      {"--group", "224.1.1.1:70000"},
      {"--interface", "eth0"},
      {"--seconds", "0"},
      {"--seconds", "-1"},
      {"--seconds", "ten"},
      {"--ad-pid", "8191"},
      {"--ad-pid", "3x"},
      {"--seconds"},
      {"--verbose"},
      {"224.1.1.1:10001"},
  };
  for (const auto& row : rows) {
    const auto result = Parse(row);
    // The first argument names the failing row in the output.
    EXPECT_FALSE(result.command) << row[0];
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(CommandLineTest, UsageNamesEveryOption) {
  for (const char* option : {"--group ADDR:PORT", "--interface ADDR", "--seconds N", "--file CAPTURE.ts",
                             "--save-dir DIR", "--json", "--strict", "--codepage NAME", "--ad-pid PID"}) {
    // Each option must appear with its value placeholder, e.g. "--group ADDR:PORT", not just its
    // name.
    EXPECT_NE(CommandLine::Usage().find(option), std::string_view::npos) << option;
  }
}

}  // namespace
}  // namespace stbmon
