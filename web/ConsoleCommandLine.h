#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string>

namespace web {

inline constexpr std::string_view kDefaultPlakorFolder = "/var/lib/plakor";
inline constexpr std::string_view kDefaultTidewellFolder = "/var/lib/tidewell";
inline constexpr std::string_view kDefaultListen = "127.0.0.1:8088";
inline constexpr std::string_view kDefaultPasswordFile = "/etc/headend/web-password";

struct ConsoleOptions {
  std::string plakorFolder{kDefaultPlakorFolder};
  std::string tidewellFolder{kDefaultTidewellFolder};
  std::string listen{kDefaultListen};
  std::string passwordFile{kDefaultPasswordFile};
  std::string staticFolder;  // empty: where the console's pages are installed
  // The group whose air the console shows as a box receives it; none: not watched.
  std::optional<std::pair<std::uint32_t, std::uint16_t>> watchGroup;  // network order, host order
  bool setPassword = false;
  bool help = false;
  bool version = false;
};

struct ConsoleCommandLine {
  ConsoleOptions options;
  std::string error;  // empty when the line was taken
};

ConsoleCommandLine ParseConsoleCommandLine(std::span<const char* const> arguments);
// Whether `listen` is ADDR:PORT with a numeric IPv4 address (or [IPv6]) and a port 1-65535.
bool ValidListen(std::string_view listen);
// A multicast group as ADDR:PORT (224.1.1.1:10001); none for anything else.
std::optional<std::pair<std::uint32_t, std::uint16_t>> ParseWatchGroup(std::string_view text);

std::string ConsoleUsage();

}  // namespace web
