#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/LineSink.h"
#include "common/sink/Ipv4Address.h"
#include "plakor/config/IniSnapshot.h"
#include "common/ts/StreamPids.h"

namespace plakor {

// What the keys of adv_config.ini mean on the air: the defaults of what is
// missing or unusable, and the readings of [system] and of one [pic-N].

constexpr std::int32_t kDefaultRate = 100;  // kilobytes per second when bitrate is unusable
constexpr std::uint16_t kDefaultPid = ts::kDefaultAdPid;
constexpr std::string_view kDefaultGroup = sink::kBoxGroup;
constexpr std::uint16_t kDefaultPort = sink::kBoxPort;
constexpr std::int32_t kDefaultPosition = 1000;  // pos_x/pos_y when missing or negative
constexpr int kMaxStbType = 2;                   // 0 HD, 1 SD, 2 both
constexpr std::size_t kMaxChannelPositions = 300;
constexpr std::size_t kMaxTextBytes = 255;  // text1/text2/path as an ad keeps them

// Settings of one run, from [system] of the ad configuration file.
struct RunSettings {
  std::int32_t adCount = 0;  // total_pic
  std::uint8_t version = 0;  // low 5 bits are sent
  std::int32_t rate = kDefaultRate;  // what the run is paced to (the engine judges storedRate)
  std::optional<std::int32_t> storedRate;  // bitrate as the file holds it; none: not there
  std::uint16_t pid = kDefaultPid;  // low 13 bits are sent
  std::uint32_t destination = 0;    // network order
  std::uint16_t port = kDefaultPort;
};

// What section 0 of an ad table tells the box about the ad.
struct AdAttributes {
  std::int32_t stbType = 0;
  std::int32_t picType = 0;
  std::vector<std::uint16_t> channelPositions;  // at most kMaxChannelPositions
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t advType = 0;
  std::string text1;  // bytes as stored, no terminator
  std::string text2;
  std::int32_t duration = 0;
  std::int32_t width = 0;   // pixels; 0 when not measured
  std::int32_t height = 0;

  bool operator==(const AdAttributes&) const = default;
};

// [system] as a run sends it (all but total_pic). Every value that cannot
// be used as written is named through `status`, with what is
// sent instead; the sending speed's range is the engine's to judge.
void ReadRunSettings(const IniSnapshot& ini, RunSettings& settings, platform::LineSink& status);

// [pic-N] of ad `adNumber`: its picture path and attributes (width and
// height are the picture's, left as they are). False when the ad is not
// sent: no path, or a path too long to keep; texts too long are cut, said
// through `status`.
bool ReadAdEntry(const IniSnapshot& ini, int adNumber, std::string& path, AdAttributes& ad,
                 platform::LineSink& status);

}  // namespace plakor
