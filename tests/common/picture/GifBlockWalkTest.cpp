/*
 * Checks the GIF block walk. ReadGifScreen finds where the first block starts, and ReadGifBlock
 * gives one block's kind and full length. WalkGif lists the image and plain-text blocks with the
 * values of the control extension before each one, and CountGifGraphicBlocks counts those blocks
 * up to the first one that cannot be read.
 */
#include "common/picture/GifBlockWalk.h"

#include <gtest/gtest.h>

#include "tests/support/GifBuilder.h"

namespace picture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::GifBuilder;

// Four colours make a 12-byte global table, so blocks start at 13 + 12 = 25.
GifBuilder Base() { return GifBuilder(8, 6, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}); }

TEST(GifBlockWalk, HeaderGivesScreenAndFirstBlock) {
  const auto screen = ReadGifScreen(Base().Bytes());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width, 8);
  EXPECT_EQ(screen->height, 6);
  EXPECT_EQ(screen->globalColourTableBytes, 12u);
  EXPECT_EQ(screen->firstBlockOffset, 25u);

  Bytes noTable = Base().Bytes();
  // Byte 10 holds the table flag and size bits; without the flag the size bits are ignored, so
  // blocks start straight after the 13 header bytes.
  noTable[10] = 0x07;  // table size bits without the flag: no table
  EXPECT_EQ(ReadGifScreen(noTable)->firstBlockOffset, kGifHeaderBytes);

  // Six bytes are too short for the screen descriptor, and thirteen bytes of 0xFF lack the
  // signature.
  EXPECT_FALSE(ReadGifScreen(Bytes{'G', 'I', 'F', '8', '9', 'a'}));
  EXPECT_FALSE(ReadGifScreen(Bytes(13, 0xFF)));
  EXPECT_TRUE(IsGif(Bytes{'G', 'I', 'F'}));
  EXPECT_FALSE(IsGif(Bytes{0xFF, 0xD8, 0xFF}));
}

TEST(GifBlockWalk, BlockKindsAndLengths) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<GifBlockKind> kind;
    std::size_t length;
  };
  const Bytes appl = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                      0x03, 0x01, 0x00, 0x00, 0x00};
  // A length counts the introducer, label, fixed part, every sub-block and the zero terminator. A
  // control extension is always 3 + 4 + 1 = 8, and the image after it is not counted. An image is
  // its 10-byte descriptor, 1 code-size byte, its sub-blocks and a terminator: 10 + 1 + 3 + 1 =
  // 15. A local-table flag with size bits 0 adds 2 colours × 3 = 6 bytes, giving 20. Size bits 7
  // ask for 768 table bytes that are not there.
  const Case cases[] = {
      {"trailer", {0x3B}, GifBlockKind::kTrailer, 1},
      {"application", appl, GifBlockKind::kApplicationExtension, 19},
      {"comment", {0x21, 0xFE, 0x02, 'h', 'i', 0x01, '!', 0x00}, GifBlockKind::kCommentExtension, 8},
      {"control, fixed 8", {0x21, 0xF9, 0x04, 0x08, 0x0A, 0x00, 0x00, 0x00, 0x2C}, GifBlockKind::kGraphicControl, 8},
      {"plain text",
       {0x21, 0x01, 0x0C, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 0x01, 'x', 0x00},
       GifBlockKind::kPlainText, 18},
      {"image", {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00}, GifBlockKind::kImage, 15},
      {"image with local table of 2 colours",
       {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 1, 2, 3, 4, 5, 6, 0x02, 0x01, 0x44, 0x00},
       GifBlockKind::kImage, 20},
      {"unknown byte", {0x00}, std::nullopt, 0},
      {"unknown extension", {0x21, 0x02, 0x00}, std::nullopt, 0},
      {"introducer alone", {0x21}, std::nullopt, 0},
      {"control cut short", {0x21, 0xF9, 0x04, 0x00}, std::nullopt, 0},
      {"chain past the end", {0x21, 0xFE, 0x05, 'a', 'b'}, std::nullopt, 0},
      {"chain without terminator", {0x21, 0xFE, 0x01, 'a'}, std::nullopt, 0},
      {"image descriptor cut short", {0x2C, 0, 0, 0, 0, 1, 0, 1}, std::nullopt, 0},
      {"local table past the end", {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87, 0x02, 0x00}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto block = ReadGifBlock(c.bytes, 0);
    ASSERT_EQ(block.has_value(), c.kind.has_value());
    if (!block) continue;
    EXPECT_EQ(block->kind, *c.kind);
    EXPECT_EQ(block->length, c.length);
  }
  // An offset at the very end of the data gives no block.
  EXPECT_FALSE(ReadGifBlock(Bytes{0x3B}, 1));
}

TEST(GifBlockWalk, GraphicBlocksWithTheirControlValues) {
  // A control extension attaches to the next image or plain text, even across a comment. A second
  // control before the same block replaces the first, and a block with no control gets kNoGifDelay
  // and disposal 0.
  const Bytes gif = Base()
                        .Loop()
                        .Control(0, 2)
                        .Comment("between control and image")
                        .Fill(1, 2, 3, 4, 1)
                        .Fill(0, 0, 8, 6, 2)  // no control extension
                        .Control(5, 3)
                        .PlainText("text")
                        .Control(7, 1)
                        .Control(100, 1)  // the later control holds
                        .Fill(4, 0, 4, 6, 3)
                        .Bytes();
  const auto layout = WalkGif(gif);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->reachedTrailer);
  ASSERT_EQ(layout->graphicBlocks.size(), 4u);
  const auto& b = layout->graphicBlocks;
  EXPECT_TRUE(b[0].isImage && b[0].hasGraphicControl);
  EXPECT_EQ(b[0].delay, 0u);
  EXPECT_EQ(b[0].disposal, 2);
  EXPECT_EQ(b[0].left, 1);
  EXPECT_EQ(b[0].top, 2);
  EXPECT_EQ(b[0].width, 3);
  EXPECT_EQ(b[0].height, 4);
  // With no extension between them, the second image starts where the first one ends.
  EXPECT_EQ(b[1].offset, b[0].end);
  EXPECT_FALSE(b[1].hasGraphicControl);
  EXPECT_EQ(b[1].delay, kNoGifDelay);
  EXPECT_EQ(b[1].disposal, 0);
  EXPECT_FALSE(b[2].isImage);
  EXPECT_EQ(b[2].delay, 5u);
  EXPECT_EQ(b[2].disposal, 3);
  EXPECT_EQ(b[3].delay, 100u);
  // The graphic list stops at the trailer byte, which is the last byte of the data.
  EXPECT_EQ(b[3].end, gif.size() - 1);
  EXPECT_EQ(CountGifGraphicBlocks(gif), 4u);
}

TEST(GifBlockWalk, CountStopsAtTheFirstBadBlock) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t count;
  };
  // Cutting four bytes ends the data inside the second image, so only the first one counts.
  const Bytes two = Base().Fill(0, 0, 8, 6, 1).Control(10, 0).Fill(0, 0, 8, 6, 2).Bytes();
  Bytes cutInSecond(two.begin(), two.end() - 4);
  Bytes cutAfterControl = Base().Fill(0, 0, 8, 6, 1).Control(10, 0).Body();
  // A control extension alone does not count, bytes without a trailer still count, and anything
  // unreadable ends the count there. That includes an unknown extension and a global table that
  // runs past the end.
  const Case cases[] = {
      {"two pictures", two, 2},
      {"second picture cut short", cutInSecond, 1},
      {"control extension without its picture", cutAfterControl, 1},
      {"no trailer", Base().Fill(0, 0, 8, 6, 1).Body(), 1},
      {"only extensions", Base().Loop().Comment("x").Control(5, 0).Bytes(), 0},
      {"only the header", Base().Bytes(), 0},
      {"garbage after the header", Base().Raw({0x99}).Fill(0, 0, 8, 6, 1).Bytes(), 0},
      {"unknown extension ends the walk", Base().Fill(0, 0, 8, 6, 1).Raw({0x21, 0x02, 0x00}).Fill(0, 0, 8, 6, 1).Bytes(), 1},
      {"not a GIF", Bytes{0xFF, 0xD8, 0xFF, 0xE0}, 0},
      {"empty", Bytes{}, 0},
      {"global table past the end", Bytes{'G', 'I', 'F', '8', '9', 'a', 8, 0, 6, 0, 0x87, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountGifGraphicBlocks(c.bytes), c.count);
  }
}

TEST(GifBlockWalk, ListIsBoundedForHugeAnimations) {
  GifBuilder gif = Base();
  // Five more one-pixel images than the limit; the walk must still succeed, and its list must stop
  // at kMaxGifGraphicBlocks.
  for (std::size_t i = 0; i < kMaxGifGraphicBlocks + 5; ++i) gif.Fill(0, 0, 1, 1, 1);
  const auto layout = WalkGif(gif.Bytes());
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->graphicBlocks.size(), kMaxGifGraphicBlocks);
}

}  // namespace
}  // namespace picture
