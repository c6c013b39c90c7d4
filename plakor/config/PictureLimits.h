#pragma once

#include <cstddef>
#include <cstdint>

namespace plakor {

// How much of a picture the ad stream carries: the engine cuts by these and
// the editor warns by them.
inline constexpr std::size_t kPictureChunkBytes = 3072;  // picture bytes per section
inline constexpr std::size_t kMaxPictureSections = 255;  // section_number is 8 bits
inline constexpr std::uint64_t kMaxSentPictureBytes = kPictureChunkBytes * kMaxPictureSections;  // 783,360

}  // namespace plakor
