/*
 * Turns the argument list into a MonitorCommand, or into an error text, through
 * cli::ArgumentParser. Each option registers a handler that checks its value with ParseIpv4,
 * ParseUnsigned or ParseSeconds and writes into the local command. A handler returns an empty
 * string to accept the value or a message to reject it. All handlers capture command by reference,
 * so they must run inside parser.Parse, before command is returned. Options not given keep
 * MonitorCommand's defaults, except group, which is set from kDefaultGroup first.
 */
#include "tools/stb-monitor/stbmon/CommandLine.h"

#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/cli/ArgumentParser.h"

namespace stbmon {
namespace {

constexpr std::string_view kUsage =
    "usage: stb-monitor [--group ADDR:PORT] [--interface ADDR] [--seconds N] [--file CAPTURE.ts]\n"
    "                   [--save-dir DIR] [--json] [--html FILE] [--strict]\n"
    "                   [--codepage NAME] [--ad-pid PID]\n"
    "                   [--rate KBPS] [--watch [--interval N]] [--metrics [ADDR:]PORT]\n"
    "\n"
    "Shows what a set-top box receives: checks every datagram, packet and section of the ad\n"
    "stream and the channel table, decodes both tables and measures the rate.\n"
    "\n"
    "  --group ADDR:PORT  multicast group to join (default 224.1.1.1:10001)\n"
    "  --interface ADDR   join on the interface with this IPv4 address (default any)\n"
    "  --seconds N        stop after N seconds (default: run until Ctrl-C)\n"
    "  --file CAPTURE.ts  read raw 188-byte TS packets from a file instead of the network;\n"
    "                     '-' reads standard input (plakor --dump-ts - | stb-monitor --file -)\n"
    "  --save-dir DIR     write each complete ad picture as ad-<table_id>.<jpg|gif|bmp> and its\n"
    "                     attributes as ad-<table_id>.json\n"
    "  --json             print one JSON document instead of the text summary\n"
    "  --html FILE        also write the report as one self-contained HTML page\n"
    "  --strict           exit with status 1 when any fault was seen\n"
    "  --codepage NAME    code page of the texts (default GBK)\n"
    "  --ad-pid PID       PID of the ad stream, decimal or 0x-hex (default 3)\n"
    "  --watch            run until stopped, one summary line per interval instead of the report\n"
    "  --interval N       seconds between --watch lines (default 10)\n"
    "  --metrics [ADDR:]PORT  serve Prometheus metrics at http://ADDR:PORT/metrics (default\n"
    "                     address 127.0.0.1)\n"
    "  --rate KBPS        the sender's configured rate in KB/s (its bitrate): times a file\n"
    "                     (default: measured from the channel table's clock) and is drawn\n"
    "                     against the received rate in the HTML report\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "  --                 end of the options\n"
    "\n"
    "Every option with a value also takes it as --option=VALUE.\n"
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

// Accepts decimal, or hex after 0x/0X, with nothing after the digits: "0x1FFE" gives 8190. "0x"
// alone is read as decimal, stops after the 0 and is refused. A value above max is refused, not
// clamped.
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

// Only digits and dots get through, so signs, exponents and words such as inf are refused before
// strtod sees them; "1.2.3" stops at the second dot and fails the end check, and 0 fails the
// positive check.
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
  // This is dereferenced without a check, so kDefaultGroup must be valid address text.
  command.group = *ParseIpv4(kDefaultGroup);
  const auto quoted = [](const std::string& value) { return "'" + value + "'"; };

  cli::ArgumentParser parser;
  parser.AddFlag({"--json"}, [&] { command.json = true; });
  parser.AddFlag({"--strict"}, [&] { command.strict = true; });
  parser.AddFlag({"--help", "-h"}, [&] { command.help = true; });
  parser.AddFlag({"--version"}, [&] { command.version = true; });
  parser.AddValue({"--group"}, [&](const std::string& value) -> std::string {
    const auto colon = value.rfind(':');
    if (colon == std::string::npos) return "wants ADDR:PORT, got " + quoted(value);
    const auto addr = ParseIpv4(std::string_view(value).substr(0, colon));
    const auto port = ParseUnsigned(std::string_view(value).substr(colon + 1), 65535);
    if (!addr || !IsMulticast(*addr)) {
      return quoted(value.substr(0, colon)) + " is not an IPv4 multicast address";
    }
    if (!port || *port == 0) return "bad port in " + quoted(value);
    command.group = *addr;
    command.port = static_cast<std::uint16_t>(*port);
    return {};
  });
  parser.AddValue({"--interface"}, [&](const std::string& value) -> std::string {
    const auto addr = ParseIpv4(value);
    if (!addr) return quoted(value) + " is not an IPv4 address";
    command.interface = *addr;
    return {};
  });
  parser.AddValue({"--seconds"}, [&](const std::string& value) -> std::string {
    const auto seconds = ParseSeconds(value);
    if (!seconds) return quoted(value) + " is not a positive number of seconds";
    command.seconds = *seconds;
    return {};
  });
  // Builds a handler bound to one optional member, so --file, --save-dir and --html share one
  // empty-value check.
  const auto path = [&](std::optional<std::string>& into) {
    return [&into](const std::string& value) -> std::string {
      if (value.empty()) return "needs a path";
      into = value;
      return {};
    };
  };
  parser.AddValue({"--file"}, path(command.file));
  parser.AddValue({"--save-dir"}, path(command.saveDir));
  parser.AddValue({"--html"}, path(command.html));
  parser.AddValue({"--codepage"}, [&](const std::string& value) -> std::string {
    if (value.empty()) return "needs a name";
    command.codePage = value;
    return {};
  });
  parser.AddFlag({"--watch"}, [&] { command.watch = true; });
  parser.AddValue({"--interval"}, [&](const std::string& value) -> std::string {
    const auto seconds = ParseSeconds(value);
    if (!seconds) return quoted(value) + " is not a positive number of seconds";
    command.watchInterval = *seconds;
    return {};
  });
  parser.AddValue({"--metrics"}, [&](const std::string& value) -> std::string {
    // A bare port stays on loopback: metrics go elsewhere only when asked.
    const auto colon = value.rfind(':');
    const std::string host = colon == std::string::npos ? "127.0.0.1" : value.substr(0, colon);
    const auto port = ParseUnsigned(colon == std::string::npos ? std::string_view(value)
                                                               : std::string_view(value).substr(colon + 1),
                                    65535);
    if (!port || !ParseIpv4(host)) return "wants [ADDR:]PORT, got " + quoted(value);
    command.metrics = host + ":" + std::to_string(*port);
    return {};
  });
  parser.AddValue({"--rate"}, [&](const std::string& value) -> std::string {
    // The rate reuses the seconds parser, so it must be a positive number of digits and dots, no
    // larger than kMaxSeconds.
    const auto rate = ParseSeconds(value);
    if (!rate) return quoted(value) + " is not a positive rate in KB/s";
    command.rateKiloBytes = *rate;
    return {};
  });
  parser.AddValue({"--ad-pid"}, [&](const std::string& value) -> std::string {
    // PIDs run up to 0x1FFE, so 0x1FFF is refused by the max.
    const auto pid = ParseUnsigned(value, 0x1FFE);
    if (!pid) return quoted(value) + " is not a PID (0 to 8190)";
    command.adPid = static_cast<std::uint16_t>(*pid);
    return {};
  });

  // An empty error means every option was accepted.
  std::string error = parser.Parse(args);
  if (!error.empty()) return CommandLineResult{std::nullopt, std::move(error)};
  return CommandLineResult{command, {}};
}

}  // namespace stbmon
