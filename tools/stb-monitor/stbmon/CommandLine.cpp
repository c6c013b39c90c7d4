#include "stbmon/CommandLine.h"

#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace stbmon {
namespace {

constexpr std::string_view kUsage =
    "usage: stb-monitor [--group ADDR:PORT] [--interface ADDR] [--seconds N] [--file CAPTURE.ts]\n"
    "                   [--save-dir DIR] [--json] [--strict] [--codepage NAME] [--ad-pid PID]\n"
    "\n"
    "Shows what a set-top box receives: checks every datagram, packet and section of the ad\n"
    "stream and the channel table, decodes both tables and measures the rate.\n"
    "\n"
    "  --group ADDR:PORT  multicast group to join (default 224.1.1.1:10001)\n"
    "  --interface ADDR   join on the interface with this IPv4 address (default any)\n"
    "  --seconds N        stop after N seconds (default: run until Ctrl-C)\n"
    "  --file CAPTURE.ts  read raw 188-byte TS packets from a file instead of the network\n"
    "  --save-dir DIR     write each complete ad picture as ad-<table_id>.<jpg|gif|bmp> and its\n"
    "                     attributes as ad-<table_id>.json\n"
    "  --json             print one JSON document instead of the text summary\n"
    "  --strict           exit with status 1 when any fault was seen\n"
    "  --codepage NAME    code page of the texts (default GBK)\n"
    "  --ad-pid PID       PID of the ad stream, decimal or 0x-hex (default 3)\n"
    "  --help             show this text\n"
    "\n"
    "Exit status: 0 done, 1 faults seen with --strict, 2 bad arguments, 3 input could not be\n"
    "opened or a file could not be saved.\n";

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  const std::string copy(text);
  in_addr addr{};
  if (::inet_pton(AF_INET, copy.c_str(), &addr) != 1) return std::nullopt;
  return addr.s_addr;
}

std::optional<unsigned long> ParseUnsigned(std::string_view text, unsigned long max) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::optional<double> ParseSeconds(std::string_view text) {
  const std::string copy(text);
  if (copy.empty() || copy.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value) || value <= 0 ||
      value > CommandLine::kMaxSeconds) {
    return std::nullopt;
  }
  return value;
}

bool IsMulticast(std::uint32_t networkOrder) { return (ntohl(networkOrder) >> 28) == 0xE; }

}  // namespace

std::string_view CommandLine::Usage() { return kUsage; }

CommandLineResult CommandLine::Parse(std::span<const std::string_view> args) {
  MonitorCommand command;
  command.group = *ParseIpv4(kDefaultGroup);
  auto fail = [](std::string message) { return CommandLineResult{std::nullopt, std::move(message)}; };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--json") { command.json = true; continue; }
    if (option == "--strict") { command.strict = true; continue; }
    if (option == "--help" || option == "-h") { command.help = true; continue; }
    const bool takesValue = option == "--group" || option == "--interface" || option == "--seconds" ||
                            option == "--file" || option == "--save-dir" || option == "--codepage" ||
                            option == "--ad-pid";
    if (!takesValue) return fail("unknown option '" + std::string(option) + "'");
    if (i + 1 >= args.size()) return fail(std::string(option) + " needs a value");
    const std::string_view value = args[++i];

    if (option == "--group") {
      const auto colon = value.rfind(':');
      if (colon == std::string_view::npos) return fail("--group wants ADDR:PORT, got '" + std::string(value) + "'");
      const auto addr = ParseIpv4(value.substr(0, colon));
      const auto port = ParseUnsigned(value.substr(colon + 1), 65535);
      if (!addr || !IsMulticast(*addr)) return fail("--group: '" + std::string(value.substr(0, colon)) + "' is not an IPv4 multicast address");
      if (!port || *port == 0) return fail("--group: bad port in '" + std::string(value) + "'");
      command.group = *addr;
      command.port = static_cast<std::uint16_t>(*port);
    } else if (option == "--interface") {
      const auto addr = ParseIpv4(value);
      if (!addr) return fail("--interface: '" + std::string(value) + "' is not an IPv4 address");
      command.interface = *addr;
    } else if (option == "--seconds") {
      const auto seconds = ParseSeconds(value);
      if (!seconds) return fail("--seconds: '" + std::string(value) + "' is not a positive number of seconds");
      command.seconds = *seconds;
    } else if (option == "--file") {
      if (value.empty()) return fail("--file needs a path");
      command.file = std::string(value);
    } else if (option == "--save-dir") {
      if (value.empty()) return fail("--save-dir needs a path");
      command.saveDir = std::string(value);
    } else if (option == "--codepage") {
      if (value.empty()) return fail("--codepage needs a name");
      command.codePage = std::string(value);
    } else if (option == "--ad-pid") {
      const auto pid = ParseUnsigned(value, 0x1FFE);
      if (!pid) return fail("--ad-pid: '" + std::string(value) + "' is not a PID (0 to 8190)");
      command.adPid = static_cast<std::uint16_t>(*pid);
    }
  }
  return CommandLineResult{command, {}};
}

}  // namespace stbmon
