#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace plakor {

// What the operator is told about an ad's picture beside its preview, and
// why a preview shows nothing. Pure rules: the preview supplies what its
// decoder found.

enum class PictureFormat { kUnknown, kJpeg, kGif, kBmp };

// By the file's first bytes, whatever its name says.
PictureFormat FormatOf(std::span<const std::uint8_t> bytes);

struct PictureFacts {
  PictureFormat format = PictureFormat::kUnknown;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int frames = 0;
  std::uint64_t fileBytes = 0;
};

// "JPEG, 1920 x 1080, 1 frame, 245,760 bytes".
std::string DescribePicture(const PictureFacts& facts);
// Said when the file is longer than the boxes receive of it; none otherwise.
std::optional<std::string> AirLimitNote(std::uint64_t fileBytes);

enum class PreviewRefusal {
  kNone,
  kUnreadable,     // the file cannot be opened or read
  kEmpty,
  kNotAPicture,    // neither JPEG, GIF nor BMP
  kOverPixelBound, // more pixels than the preview decodes
  kBmpDepth,       // a BMP depth or compression the preview cannot draw
  kCut,            // the file ends before its picture does
  kUndecodable,    // the decoder refused it for another reason
};

// What can be told from the bytes before decoding: not a picture, a BMP
// that cannot be drawn or is cut, a GIF cut inside its blocks. kNone: decode it.
PreviewRefusal CheckPictureBytes(std::span<const std::uint8_t> bytes);
// Whether the file ends as a whole JPEG does (with its end-of-image marker).
bool JpegEndsWhole(std::span<const std::uint8_t> bytes);
// Whether the file ends before its picture does: a JPEG without its end
// marker, a GIF without its trailer (its last frames missing or cut), a BMP
// shorter than its header says. What is there may still show.
bool EndsBeforeItsPicture(std::span<const std::uint8_t> bytes);
// "the file is cut short: 400,000 bytes, the picture needs more".
std::string CutShortText(std::uint64_t fileBytes);
// The note beside a picture shown as far as it goes; none for a whole one.
std::optional<std::string> CutShortNote(std::span<const std::uint8_t> bytes);
// "Not shown: <reason>"; `facts` gives the size and depth the reason names.
std::string RefusalText(PreviewRefusal refusal, const PictureFacts& facts, std::uint64_t pixelBound,
                        std::span<const std::uint8_t> bytes = {});

}  // namespace plakor
