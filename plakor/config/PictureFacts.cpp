/*
 * Byte-level rules behind the picture preview and its notes. The format is judged from the leading
 * magic bytes, and BMP and GIF structure is checked with the shared picture helpers before any
 * decoding. CheckPictureBytes decides whether the preview should try to decode at all.
 * EndsBeforeItsPicture decides whether a picture that does show gets a cut-short note, and
 * RefusalText, DescribePicture and AirLimitNote word the outcome for the operator. Multi-byte BMP
 * header fields are read little-endian, one byte at a time, after a length check.
 */
#include "plakor/config/PictureFacts.h"

#include "plakor/config/PictureCheck.h"
#include "common/picture/BmpLayout.h"
#include "common/picture/GifBlockWalk.h"
#include "common/text/DecimalText.h"

namespace plakor {
namespace {

const char* FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kJpeg: return "JPEG";
    case PictureFormat::kGif: return "GIF";
    case PictureFormat::kBmp: return "BMP";
    case PictureFormat::kUnknown: break;
  }
  return "Unknown";
}

constexpr std::uint32_t kBmpCompressionAt = 30;
constexpr std::uint32_t kBmpUncompressed = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitFields = 3,
                        kBmpAlphaBitFields = 6;

std::uint32_t BmpCompression(std::span<const std::uint8_t> bytes) {
  // Offset 14 holds the DIB header size. A 12-byte core header has no compression field, so it
  // counts as uncompressed, as does a file too short to hold the field.
  if (bytes.size() < kBmpCompressionAt + 4 || bytes[14] == 12) return kBmpUncompressed;
  return bytes[30] | bytes[31] << 8 | bytes[32] << 16 | static_cast<std::uint32_t>(bytes[33]) << 24;
}

// What the preview's BMP decoder draws: palette depths 1, 4 and 8, direct
// 16, 24 and 32 bits, plain, bit fields or run-length (8 and 4 bits).
bool BmpDrawable(std::uint16_t bits, std::uint32_t compression) {
  // Any other bit depth is refused before compression is looked at.
  const bool depthKnown = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (!depthKnown) return false;
  switch (compression) {
    case kBmpUncompressed: return true;
    case kBmpRle8: return bits == 8;
    case kBmpRle4: return bits == 4;
    case kBmpBitFields:
    case kBmpAlphaBitFields: return bits == 16 || bits == 32;
    default: return false;  // JPEG or PNG inside a BMP
  }
}

}  // namespace

PictureFormat FormatOf(std::span<const std::uint8_t> bytes) {
  // Tested in this order: JPEG and GIF have longer signatures, and the two-byte "BM" test is
  // checked last.
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PictureFormat::kJpeg;
  if (picture::IsGif(bytes)) return PictureFormat::kGif;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return PictureFormat::kBmp;
  return PictureFormat::kUnknown;
}

std::string DescribePicture(const PictureFacts& facts) {
  // The frame count chooses singular or plural. For example, 3 frames of a 1,234-byte GIF read
  // "GIF, 320 x 240, 3 frames, 1,234 bytes".
  return std::string(FormatName(facts.format)) + ", " + std::to_string(facts.width) + " x " +
         std::to_string(facts.height) + ", " + std::to_string(facts.frames) +
         (facts.frames == 1 ? " frame, " : " frames, ") + text::GroupedThousands(facts.fileBytes) + " bytes";
}

std::optional<std::string> AirLimitNote(std::uint64_t fileBytes) {
  // A file exactly at the limit gets no note; one byte more gets it.
  if (fileBytes <= kMaxSentPictureBytes) return std::nullopt;
  return "Over " + text::GroupedThousands(kMaxSentPictureBytes) + " bytes: only " +
         std::to_string(kMaxPictureSections) + " sections go out";
}

PreviewRefusal CheckPictureBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return PreviewRefusal::kEmpty;
  switch (FormatOf(bytes)) {
    case PictureFormat::kUnknown:
      return PreviewRefusal::kNotAPicture;
    case PictureFormat::kBmp: {
      const auto extent = picture::ReadBmpExtent(bytes);
      if (!extent) return PreviewRefusal::kCut;
      // Drawability is checked before pixel completeness. A BMP that is both undrawable and cut is
      // reported as kBmpDepth.
      if (!BmpDrawable(extent->bitsPerPixel, BmpCompression(bytes))) return PreviewRefusal::kBmpDepth;
      return picture::BmpPixelsComplete(bytes) ? PreviewRefusal::kNone : PreviewRefusal::kCut;
    }
    case PictureFormat::kGif: {
      const auto layout = picture::WalkGif(bytes);
      // A GIF with at least one graphic block but no trailer is still decoded. It is then flagged
      // through EndsBeforeItsPicture rather than refused here.
      if (!layout || (layout->graphicBlocks.empty() && !layout->reachedTrailer)) return PreviewRefusal::kCut;
      return PreviewRefusal::kNone;
    }
    case PictureFormat::kJpeg:
      // A JPEG offers nothing to check before decoding; truncation is judged later by
      // JpegEndsWhole.
      break;
  }
  return PreviewRefusal::kNone;
}

bool JpegEndsWhole(std::span<const std::uint8_t> bytes) {
  // Some writers pad after the marker; look at the last few bytes.
  constexpr std::size_t kTail = 16;
  // Only the last 16 bytes are searched. For a 100-byte file that means pairs starting at 84
  // through 98; a file of 16 bytes or fewer is searched whole.
  const std::size_t from = bytes.size() > kTail ? bytes.size() - kTail : 0;
  for (std::size_t i = from; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
  return false;
}

bool EndsBeforeItsPicture(std::span<const std::uint8_t> bytes) {
  switch (FormatOf(bytes)) {
    case PictureFormat::kJpeg:
      return !JpegEndsWhole(bytes);
    case PictureFormat::kGif: {
      const auto layout = picture::WalkGif(bytes);
      return !layout || !layout->reachedTrailer;
    }
    case PictureFormat::kBmp: {
      // The file header's own length, where the writer filled it in.
      constexpr std::size_t kBmpFileSizeAt = 2;
      // A file too short for the field gives 0, and 0 never exceeds the size. A header whose
      // length was left at zero therefore flags nothing by itself.
      const std::uint32_t stated = bytes.size() < kBmpFileSizeAt + 4 ? 0
          : bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<std::uint32_t>(bytes[5]) << 24;
      return !picture::ReadBmpExtent(bytes) || !picture::BmpPixelsComplete(bytes) || stated > bytes.size();
    }
    case PictureFormat::kUnknown:
      break;
  }
  // Unknown bytes are never called cut, so a non-picture gets no cut-short note.
  return false;
}

std::string CutShortText(std::uint64_t fileBytes) {
  return "the file is cut short: " + text::GroupedThousands(fileBytes) + " bytes, the picture needs more";
}

std::optional<std::string> CutShortNote(std::span<const std::uint8_t> bytes) {
  // Empty bytes give no note, since an empty file is refused as kEmpty instead.
  if (bytes.empty() || !EndsBeforeItsPicture(bytes)) return std::nullopt;
  std::string note = CutShortText(bytes.size());
  note[0] = 'T';
  return note;
}

std::string RefusalText(PreviewRefusal refusal, const PictureFacts& facts, std::uint64_t pixelBound,
                        std::span<const std::uint8_t> bytes) {
  std::string why;
  switch (refusal) {
    case PreviewRefusal::kNone:
      return {};
    case PreviewRefusal::kUnreadable:
      why = "the file cannot be read";
      break;
    case PreviewRefusal::kEmpty:
      why = "the file is empty";
      break;
    case PreviewRefusal::kNotAPicture:
      why = "not a JPEG, GIF or BMP picture";
      break;
    case PreviewRefusal::kOverPixelBound:
      why = std::to_string(facts.width) + " x " + std::to_string(facts.height) + " is over the preview's bound of " +
            text::GroupedThousands(pixelBound) + " pixels";
      break;
    case PreviewRefusal::kBmpDepth: {
      const auto extent = picture::ReadBmpExtent(bytes);
      const std::uint32_t compression = BmpCompression(bytes);
      // A BMP whose extent cannot be read is named as 0 bits per pixel. Compression is mentioned
      // only when it is not plain, for example "a BMP of 24 bits per pixel and compression 1
      // cannot be drawn".
      why = "a BMP of " + std::to_string(extent ? extent->bitsPerPixel : 0) + " bits per pixel" +
            (compression != kBmpUncompressed ? " and compression " + std::to_string(compression) : std::string()) +
            " cannot be drawn";
      break;
    }
    case PreviewRefusal::kCut:
      // The bytes default to empty. Their length is used when they are given, and facts.fileBytes
      // otherwise.
      why = CutShortText(bytes.empty() ? facts.fileBytes : bytes.size());
      break;
    case PreviewRefusal::kUndecodable:
      why = "the picture cannot be decoded";
      break;
  }
  return "Not shown: " + why;
}

}  // namespace plakor
