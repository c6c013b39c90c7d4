#pragma once

#include <string>
#include <string_view>

namespace plakor {

// The ad configuration file, in the data folder.
inline constexpr std::string_view kConfigFileName = "adv_config.ini";

}  // namespace plakor

namespace plakor::adkey {

// Sections: the sender's settings, and one "pic-%d" section per ad number.
inline constexpr std::string_view kSystemSection = "system";
inline constexpr std::string_view kAdSectionPrefix = "pic-";

// [system]
inline constexpr std::string_view kTotalPic = "total_pic";
inline constexpr std::string_view kAdVersion = "ad_version";
inline constexpr std::string_view kBitrate = "bitrate";
inline constexpr std::string_view kSendSpeed = "send_speed";
inline constexpr std::string_view kTsSpeed = "ts_speed";
inline constexpr std::string_view kAdvPid = "adv_pid";  // hand-edited only
inline constexpr std::string_view kIp = "ip";           // hand-edited only
inline constexpr std::string_view kPort = "port";       // hand-edited only

// [pic-N]
inline constexpr std::string_view kPath = "path";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kAdvType = "adv_type";
inline constexpr std::string_view kPicType = "pic_type";
inline constexpr std::string_view kText1 = "text1";
inline constexpr std::string_view kText2 = "text2";
inline constexpr std::string_view kPosX = "pos_x";
inline constexpr std::string_view kPosY = "pos_y";
inline constexpr std::string_view kDuration = "duration";
inline constexpr std::string_view kStbType = "stb_type";
inline constexpr std::string_view kProgramNo = "program_no";

inline constexpr std::string_view kProgramNoSeparator = ",";

// "pic-%d"
inline std::string AdSectionName(int adNumber) {
  return std::string(kAdSectionPrefix) + std::to_string(adNumber);
}

}  // namespace plakor::adkey
