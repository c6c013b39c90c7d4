#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/sink/Ipv4Address.h"
#include "common/ts/StreamPids.h"

namespace stbmon {

struct MonitorCommand {
  std::uint32_t group = 0;          // network order
  std::uint16_t port = sink::kBoxPort;
  std::uint32_t interface = 0;      // network order; 0 = any
  std::optional<double> seconds;    // run time; none = until Ctrl-C
  std::optional<std::string> file;  // read a TS file instead of the network
  std::optional<std::string> saveDir;
  bool json = false;
  bool strict = false;
  std::string codePage = "GBK";
  std::uint16_t adPid = ts::kDefaultAdPid;
  std::optional<double> rateKiloBytes;
  std::optional<std::string> html;     // write the HTML report here
  bool watch = false;
  double watchInterval = 10.0;            // seconds between summary lines
  std::optional<std::string> metrics;     // ADDR:PORT to serve metrics on  // a file's sender rate, for its times
  bool help = false;
  bool version = false;
};

struct CommandLineResult {
  std::optional<MonitorCommand> command;
  std::string error;  // set when command is empty
};

class CommandLine {
 public:
  static constexpr std::string_view kDefaultGroup = sink::kBoxGroup;
  static constexpr std::uint16_t kDefaultPort = sink::kBoxPort;
  static constexpr double kMaxSeconds = 365.0 * 24 * 3600;

  // `args` excludes the program name.
  static CommandLineResult Parse(std::span<const std::string_view> args);
  static std::string_view Usage();
};

}  // namespace stbmon
