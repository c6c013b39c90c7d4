/*
 * Reads the console's command line into ConsoleOptions, checking --listen and --watch-group as
 * they are parsed, and gives the usage text.
 */
#include "web/ConsoleCommandLine.h"

#include <arpa/inet.h>

#include <charconv>

#include "common/cli/ArgumentParser.h"

namespace web {

// The port is split off at the last colon, so a bracketed IPv6 address keeps its own colons. The
// port must be all digits, 1 to 65535. The address must be an IPv4 literal or an IPv6 literal in
// brackets. "[::1]:8088" passes, while "localhost:8088" and ":8088" do not.
bool ValidListen(std::string_view listen) {
  const std::size_t colon = listen.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view port = listen.substr(colon + 1);
  int number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) return false;
  std::string address(listen.substr(0, colon));
  unsigned char parsed[16];
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
    return inet_pton(AF_INET6, address.substr(1, address.size() - 2).c_str(), parsed) == 1;
  }
  return inet_pton(AF_INET, address.c_str(), parsed) == 1;
}

std::optional<std::pair<std::uint32_t, std::uint16_t>> ParseWatchGroup(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view port = text.substr(colon + 1);
  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) return std::nullopt;
  in_addr address{};
  if (inet_pton(AF_INET, std::string(text.substr(0, colon)).c_str(), &address) != 1) return std::nullopt;
  if ((ntohl(address.s_addr) >> 28) != 0xE) return std::nullopt;
  return std::pair{address.s_addr, static_cast<std::uint16_t>(number)};
}

ConsoleCommandLine ParseConsoleCommandLine(std::span<const char* const> arguments) {
  ConsoleCommandLine line;
  ConsoleOptions& options = line.options;
  cli::ArgumentParser parser;
  parser.AddValue({"--plakor-dir"}, options.plakorFolder);
  parser.AddValue({"--tidewell-dir"}, options.tidewellFolder);
  parser.AddValue({"--password-file"}, options.passwordFile);
  parser.AddValue({"--static-dir"}, options.staticFolder);
  // The value is stored only after it passes ValidListen.
  parser.AddValue({"--listen"}, [&options](const std::string& value) -> std::string {
    if (!ValidListen(value)) return "--listen takes ADDR:PORT (127.0.0.1:8088, [::1]:8088), not '" + value + "'";
    options.listen = value;
    return {};
  });
  parser.AddValue({"--watch-group"}, [&options](const std::string& value) -> std::string {
    // A rejected value leaves watchGroup empty.
    options.watchGroup = ParseWatchGroup(value);
    if (!options.watchGroup) return "--watch-group takes a multicast ADDR:PORT (224.1.1.1:10001), not '" + value + "'";
    return {};
  });
  parser.AddFlag({"--set-password"}, [&options] { options.setPassword = true; });
  parser.AddFlag({"--help", "-h"}, [&options] { options.help = true; });
  parser.AddFlag({"--version"}, [&options] { options.version = true; });
  line.error = parser.Parse(arguments);
  return line;
}

std::string ConsoleUsage() {
  return "Usage: headend-web [--plakor-dir DIR] [--tidewell-dir DIR] [--listen ADDR:PORT]\n"
         "                   [--password-file FILE] [--static-dir DIR] [--watch-group ADDR:PORT]\n"
         "       headend-web --set-password [--password-file FILE]\n"
         "Serves the web console of one head-end: the ad catalogue, the channel list and the air.\n"
         "Defaults: --plakor-dir " + std::string(kDefaultPlakorFolder) + ", --tidewell-dir " +
         std::string(kDefaultTidewellFolder) + ", --listen " + std::string(kDefaultListen) +
         ", --password-file " + std::string(kDefaultPasswordFile) + ".\n"
         "--watch-group joins the group and shows what a box receives from it (not watched without it).\n"
         "--set-password reads the new password from standard input and keeps only its salted hash.\n";
}

}  // namespace web
