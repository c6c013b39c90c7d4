/*
 * Checks the plain-language facts the preview gives about a picture file: the one-line
 * description, the note past the air limit, the refusal found from the raw bytes before any
 * decoding along with its text, and the note for a picture that ends early. Cases sit in tables
 * run under SCOPED_TRACE, so a failure names its case.
 */
#include "plakor/config/PictureFacts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/BmpBuilder.h"

namespace plakor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a BMP whose image-size field equals the pixel byte count. The expectations below show the
// result is 54 bytes plus the pixels, so 15 pixel bytes give the 69 bytes named in one text and 16
// give the 70 named in another.
Bytes Bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression, std::size_t pixels) {
  return testsupport::BmpWithInfoHeader(width, height, bits, compression, pixels, static_cast<std::uint32_t>(pixels));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(PictureFacts, DetailsAndTheNoteOnTheAirLimit) {
  // The frame count picks "frame" or "frames", and the byte count gets thousands separators.
  EXPECT_EQ(DescribePicture({PictureFormat::kJpeg, 1920, 1080, 1, 245760}), "JPEG, 1920 x 1080, 1 frame, 245,760 bytes");
  EXPECT_EQ(DescribePicture({PictureFormat::kGif, 8, 8, 12, 900}), "GIF, 8 x 8, 12 frames, 900 bytes");
  EXPECT_EQ(DescribePicture({PictureFormat::kBmp, 300, 200, 1, 180054}), "BMP, 300 x 200, 1 frame, 180,054 bytes");
  // 783,360 bytes is the largest size with no note; one byte more brings it.
  EXPECT_EQ(AirLimitNote(783360), std::nullopt);
  EXPECT_EQ(AirLimitNote(783361), "Over 783,360 bytes: only 255 sections go out");
}

TEST(PictureFacts, WhatTheBytesTellBeforeDecoding) {
  struct Case {
    const char* name;
    Bytes bytes;
    PreviewRefusal refusal;
    const char* text;
  };
  // A 2 x 2 picture at 24 bits has rows of 6 bytes padded to 8, so it needs 16 pixel bytes; 15 is
  // one short and is refused as cut. A bare JPEG start passes this check, while a GIF signature
  // alone is taken as a GIF too short to use.
  const Case cases[] = {
      {"a whole BMP", Bmp(2, 2, 24, 0, 16), PreviewRefusal::kNone, ""},
      {"a top-down BMP", Bmp(2, -2, 24, 0, 16), PreviewRefusal::kNone, ""},
      {"an 8-bit run-length BMP", Bmp(4, 4, 8, 1, 16), PreviewRefusal::kNone, ""},
      {"a BMP cut in its pixels", Bmp(2, 2, 24, 0, 15), PreviewRefusal::kCut,
       "Not shown: the file is cut short: 69 bytes, the picture needs more"},
      {"a BMP cut in its header", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2}, PreviewRefusal::kCut,
       "Not shown: the file is cut short: 19 bytes, the picture needs more"},
      {"a 2-bit BMP", Bmp(4, 4, 2, 0, 16), PreviewRefusal::kBmpDepth, "Not shown: a BMP of 2 bits per pixel cannot be drawn"},
      {"a 64-bit BMP", Bmp(1, 1, 64, 0, 8), PreviewRefusal::kBmpDepth, "Not shown: a BMP of 64 bits per pixel cannot be drawn"},
      {"a JPEG inside a BMP", Bmp(4, 4, 24, 4, 16), PreviewRefusal::kBmpDepth,
       "Not shown: a BMP of 24 bits per pixel and compression 4 cannot be drawn"},
      {"text named .jpg", Text("this is not a picture\n"), PreviewRefusal::kNotAPicture,
       "Not shown: not a JPEG, GIF or BMP picture"},
      {"PNG", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, PreviewRefusal::kNotAPicture,
       "Not shown: not a JPEG, GIF or BMP picture"},
      {"a GIF signature alone", Text("GIF89a"), PreviewRefusal::kCut,
       "Not shown: the file is cut short: 6 bytes, the picture needs more"},
      {"a JPEG start", Bytes{0xFF, 0xD8, 0xFF, 0xE0}, PreviewRefusal::kNone, ""},
      {"nothing", Bytes{}, PreviewRefusal::kEmpty, "Not shown: the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckPictureBytes(c.bytes), c.refusal);
    // RefusalText gets no picture details here. The bytes are passed so a cut file's text can give
    // its length, and kNone yields an empty string.
    EXPECT_EQ(RefusalText(c.refusal, {}, 8388608, c.bytes), c.text);
  }
  // 65535 x 65535 far exceeds 8,388,608 pixels; the bound is printed with separators and the sizes
  // without.
  EXPECT_EQ(RefusalText(PreviewRefusal::kOverPixelBound, {PictureFormat::kGif, 65535, 65535, 0, 100}, 8388608),
            "Not shown: 65535 x 65535 is over the preview's bound of 8,388,608 pixels");
  EXPECT_EQ(RefusalText(PreviewRefusal::kUnreadable, {}, 1), "Not shown: the file cannot be read");
  // A JPEG counts as whole only when it ends in the FF D9 end marker.
  EXPECT_TRUE(JpegEndsWhole(Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
  EXPECT_FALSE(JpegEndsWhole(Bytes{0xFF, 0xD8, 0xFF, 0xDA, 1, 2}));
}

// A picture that ends early may still show as far as it goes: it is named.
TEST(PictureFacts, APictureCutShortIsNamedWithItsLength) {
  Bytes statedLonger = Bmp(2, 2, 24, 0, 16);
  statedLonger[2] = 200;  // the file header says 200 bytes; 70 are there
  Bytes jpegCut(400000, 0x11);
  // Filler bytes follow a JPEG start with no end marker, so this file is cut and its 400,000
  // length shows with separators.
  jpegCut[0] = 0xFF, jpegCut[1] = 0xD8, jpegCut[2] = 0xFF;
  Bytes jpegWhole = jpegCut;
  jpegWhole.push_back(0xFF);
  jpegWhole.push_back(0xD9);
  // A GIF with its picture whole but no trailer, and the same with it.
  const Bytes gifScreen{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  const Bytes gifImage{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
  // 13 screen bytes plus 15 image bytes make the 28 bytes named in the note.
  Bytes gifNoTrailer = gifScreen;
  gifNoTrailer.insert(gifNoTrailer.end(), gifImage.begin(), gifImage.end());
  Bytes gifWhole = gifNoTrailer;
  gifWhole.push_back(0x3B);
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {"a whole BMP", Bmp(2, 2, 24, 0, 16), std::nullopt},
      {"a BMP shorter than its header says", statedLonger,
       "The file is cut short: 70 bytes, the picture needs more"},
      {"a JPEG without its end marker", jpegCut,
       "The file is cut short: 400,000 bytes, the picture needs more"},
      {"a whole JPEG", jpegWhole, std::nullopt},
      {"a GIF without its trailer", gifNoTrailer,
       "The file is cut short: 28 bytes, the picture needs more"},
      {"a whole GIF", gifWhole, std::nullopt},
      {"not a picture", Text("hello"), std::nullopt},
      {"nothing", Bytes{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutShortNote(c.bytes), c.note);
  }
}

}  // namespace
}  // namespace plakor
