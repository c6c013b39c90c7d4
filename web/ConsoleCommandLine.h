#pragma once

#include <span>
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

std::string ConsoleUsage();

}  // namespace web
