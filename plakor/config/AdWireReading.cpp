#include "plakor/config/AdWireReading.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/ts/Section.h"
#include "common/ts/SectionPacketizer.h"
#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/CIniFile.h"
#include "plakor/config/IniText.h"

namespace plakor {
namespace {

// A problem with the file or a picture: a notice the operator must not miss.
void Say(platform::LineSink& status, const std::string& line) {
  status.AddNotice(line);
}

// A [system] value that must not be negative.
int NonNegativeOr(int value, int fallback) { return value < 0 ? fallback : value; }

// Texts longer than a slot keeps are cut to their first 255 bytes.
std::string SlotText(const IniSnapshot& ini, const std::string& section, std::string_view key,
                     platform::LineSink& status) {
  int code = CIniFile::kOk;
  std::string text = ini.GetString(section, key, code);
  if (code != CIniFile::kOk) return {};
  if (text.size() > kMaxTextBytes) {
    Say(status, section + ": " + std::string(key) +
                    " is longer than 255 bytes; its first 255 bytes are sent");
    text.resize(kMaxTextBytes);
  }
  return text;
}

constexpr std::uint16_t kLastTablePid = 0x000F;
constexpr std::uint16_t kNullPid = 0x1FFF;
constexpr int kMaxPort = 65535;

// PIDs the boxes do not take for the ads: the table PIDs 0x0000 to 0x000F
// and 0x1FFF, the null packets.
bool IsReservedPid(std::uint16_t pid) { return pid <= kLastTablePid || pid == kNullPid; }

std::string HexPid(std::uint16_t pid) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", pid);
  return text;
}

// Whether the port text is a plain decimal number that fits a port.
bool IsPortText(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return AtoiText(text) <= kMaxPort;
}

// ad_version as sent: its low 5 bits, as the version field holds them. A
// missing one is 0; one outside 0 to 31 is named and sent masked (35 as 3).
std::uint8_t FittedVersion(const IniSnapshot& ini, platform::LineSink& status) {
  int code = CIniFile::kOk;
  const std::string text = ini.GetString(adkey::kSystemSection, adkey::kAdVersion, code);
  if (code != CIniFile::kOk) return 0;
  const int value = AtoiText(text);
  const auto sent = static_cast<std::uint8_t>(static_cast<unsigned>(value) & ts::kVersionMask);
  if (value >= 0 && value < AdConfigFile::kVersionCount) return sent;
  Say(status, "ad_version=" + text + " does not fit 0 to 31; the ads go out as version " +
                  std::to_string(sent));
  return sent;
}

// The hexadecimal value of "0x1F"-style text (blanks around it allowed);
// nullopt for any other text. Large values clamp to INT_MAX.
std::optional<int> HexValue(std::string_view text) {
  text = TrimBlanks(text);
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  long long value = 0;
  for (const char c : text.substr(2)) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = std::min<long long>(value * 16 + digit, INT_MAX);
  }
  return static_cast<int>(value);
}

}  // namespace

void ReadRunSettings(const IniSnapshot& ini, RunSettings& settings, platform::LineSink& status) {
  const auto sys = adkey::kSystemSection;
  settings.version = FittedVersion(ini, status);
  // PIDs are written in hexadecimal as often as not: "0x20" is 32, not 0.
  int pidValue = ini.GetInt(sys, adkey::kAdvPid);
  int pidCode = CIniFile::kOk;
  const std::string pidText = ini.GetString(sys, adkey::kAdvPid, pidCode);
  const std::optional<int> hexPid = pidCode == CIniFile::kOk ? HexValue(pidText) : std::nullopt;
  if (hexPid) pidValue = *hexPid;
  settings.pid = static_cast<std::uint16_t>(NonNegativeOr(pidValue, kDefaultPid));
  const auto wirePid = static_cast<std::uint16_t>(settings.pid & ts::kPidMask);
  if (pidValue >= 0 && wirePid != kDefaultPid && IsReservedPid(wirePid)) {
    const std::string written =
        hexPid ? std::string(TrimBlanks(pidText)) : std::to_string(pidValue);
    Say(status, "adv_pid=" + written + " gives PID " + HexPid(wirePid) +
                    (wirePid == kNullPid ? ", the null packets PID" : ", a reserved table PID") +
                    ": boxes will not read the ads; sending goes on");
  }
  int rateCode = CIniFile::kOk;
  const std::string rateText = ini.GetString(sys, adkey::kBitrate, rateCode);
  settings.storedRate = rateCode == CIniFile::kOk ? std::optional<std::int32_t>(AtoiText(rateText)) : std::nullopt;
  settings.rate = NonNegativeOr(ini.GetInt(sys, adkey::kBitrate), kDefaultRate);

  int position = 0;
  int code = CIniFile::kOk;
  std::string group = ini.GetToken(sys, adkey::kIp, ",", position, code);
  if (code != CIniFile::kOk || group.empty() || group == ",") group = std::string(kDefaultGroup);
  settings.destination = sink::InetAddr(group);
  if (settings.destination == sink::kNoneAddress && group != "255.255.255.255") {
    Say(status, "ip=" + group + " is not an IPv4 address; the stream goes to 255.255.255.255");
  }

  position = 0;
  const std::string port = ini.GetToken(sys, adkey::kPort, ",", position, code);
  settings.port = code != CIniFile::kOk ? kDefaultPort : static_cast<std::uint16_t>(AtoiText(port));
  if (code == CIniFile::kOk && !IsPortText(port)) {
    Say(status, "port=" + port + " is not a port number (0 to 65535); the stream goes to port " +
                    std::to_string(settings.port));
  }
}

bool ReadAdEntry(const IniSnapshot& ini, int adNumber, std::string& path, AdAttributes& ad,
                 platform::LineSink& status) {
  const std::string section = adkey::AdSectionName(adNumber);
  int code = CIniFile::kOk;
  std::string named = ini.GetString(section, adkey::kPath, code);
  if (code != CIniFile::kOk) return false;  // no picture named (a gap in the numbering): not sent
  if (named.size() > kMaxTextBytes) {
    // A cut path would name another file.
    Say(status, section + ": path is longer than 255 bytes; the ad is not sent");
    return false;
  }
  path = std::move(named);

  ad.text1 = SlotText(ini, section, adkey::kText1, status);
  ad.text2 = SlotText(ini, section, adkey::kText2, status);
  ad.advType = NonNegativeOr(ini.GetInt(section, adkey::kAdvType), 0);
  ad.picType = NonNegativeOr(ini.GetInt(section, adkey::kPicType), 0);
  ad.duration = NonNegativeOr(ini.GetInt(section, adkey::kDuration), 0);

  int position = 0;
  while (ad.channelPositions.size() < kMaxChannelPositions) {
    const std::string piece =
        ini.GetToken(section, adkey::kProgramNo, adkey::kProgramNoSeparator, position, code);
    if (code != CIniFile::kOk) break;
    ad.channelPositions.push_back(static_cast<std::uint16_t>(AtoiText(piece)));
    if (position == -1) break;
  }

  ad.x = NonNegativeOr(ini.GetInt(section, adkey::kPosX), kDefaultPosition);
  ad.y = NonNegativeOr(ini.GetInt(section, adkey::kPosY), kDefaultPosition);
  const int stb = ini.GetInt(section, adkey::kStbType);
  ad.stbType = (stb < 0 || stb > kMaxStbType) ? 0 : stb;
  return true;
}


}  // namespace plakor
