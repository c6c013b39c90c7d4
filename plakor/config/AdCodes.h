#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace plakor {

// adv_type
enum class AdType : int {
  kChannel = 0,
  kHangOut = 1,
  kPowerOn = 2,
  kDefaultChannel = 3,
  kOsd = 4,
};
// Display names, indexed by code.
inline constexpr std::array<std::string_view, 5> kAdTypeNames = {
    "Channel Adv", "Hang out Adv", "PowerOn Adv", "Default Chn Adv", "OSD Adv"};

// pic_type; every file that is neither JPEG nor BMP counts as GIF.
enum class PictureType : int {
  kJpeg = 0,
  kGif = 1,
  kBmp = 2,
};

// stb_type
enum class StbType : int {
  kHd = 0,
  kSd = 1,
  kBoth = 2,
};
inline constexpr std::array<std::string_view, 3> kStbTypeNames = {"HD STB", "SD STB", "Both"};

constexpr int CodeOf(AdType type) { return static_cast<int>(type); }
constexpr int CodeOf(PictureType type) { return static_cast<int>(type); }
constexpr int CodeOf(StbType type) { return static_cast<int>(type); }

// Display name of an ad type code; none for codes outside 0..4.
constexpr std::optional<std::string_view> AdTypeName(int code) {
  if (code < 0 || code >= static_cast<int>(kAdTypeNames.size())) return std::nullopt;
  return kAdTypeNames[static_cast<std::size_t>(code)];
}

// Display name of an STB type code; none for codes outside 0..2.
constexpr std::optional<std::string_view> StbTypeName(int code) {
  if (code < 0 || code >= static_cast<int>(kStbTypeNames.size())) return std::nullopt;
  return kStbTypeNames[static_cast<std::size_t>(code)];
}

// Picture type from the path's last characters, case-sensitive: "jpg",
// "JPG", "jpeg", "JPEG" give JPEG; "bmp", "BMP" give BMP; anything else
// ("gif", "Jpg", no extension at all) gives GIF.
PictureType PictureTypeOf(std::string_view path);

}  // namespace plakor
