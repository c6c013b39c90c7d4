/*
 * Walks a GIF's blocks, from the byte after the screen descriptor and global colour table,
 * measuring each block without decoding pixels. ReadGifBlock tells a block by its first byte, and
 * by its label for extensions. It adds any fixed head and local colour table, then follows the
 * size-prefixed sub-block chain to its zero byte. WalkGif repeats this, folding a graphic control
 * extension and the image or plain text block that closes it into one GifGraphicBlock. An
 * unrecognised or truncated block ends the walk and keeps what was listed before it.
 */
#include "common/picture/GifBlockWalk.h"

#include "common/picture/LittleEndian.h"

namespace picture {
namespace {

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kApplicationLabel = 0xFF;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kPlainTextLabel = 0x01;

// Fixed parts before the sub-block chain of each block kind.
constexpr std::size_t kApplicationHead = 14;
constexpr std::size_t kCommentHead = 2;
constexpr std::size_t kGraphicControlBytes = 8;
constexpr std::size_t kPlainTextHead = 15;
constexpr std::size_t kImageHead = 11;  // descriptor (10) + LZW minimum code size (1)
constexpr std::size_t kImagePackedByte = 9;
constexpr std::uint8_t kColourTableFlag = 0x80;

std::size_t ColourTableBytes(std::uint8_t packed) {
  // The low three bits n give 2^(n+1) entries of three bytes each: n = 7 gives 3 << 8 = 768 bytes.
  return (packed & kColourTableFlag) ? std::size_t{3} << ((packed & 0x07) + 1) : 0;
}

// End of the sub-block chain starting at `at`, or nothing when it runs past the data.
std::optional<std::size_t> ChainEnd(std::span<const std::uint8_t> data, std::size_t at) {
  while (at < data.size()) {
    const std::size_t size = data[at];
    // A zero size byte ends the chain; its end is one past that byte.
    if (size == 0) return at + 1;
    // Each sub-block is its size byte followed by that many data bytes.
    at += size + 1;
  }
  // Reached when the chain or the fixed head itself runs past the data.
  return std::nullopt;
}

std::optional<GifBlock> ChainedBlock(std::span<const std::uint8_t> data, std::size_t offset,
                                     GifBlockKind kind, std::size_t head) {
  const auto end = ChainEnd(data, offset + head);
  if (!end) return std::nullopt;
  // The length runs from the introducer through the chain's zero byte, so offset + length never
  // passes the data size.
  return GifBlock{kind, offset, *end - offset};
}

}  // namespace

std::optional<GifBlock> ReadGifBlock(std::span<const std::uint8_t> data, std::size_t offset) {
  if (offset >= data.size()) return std::nullopt;
  const std::uint8_t first = data[offset];
  if (first == kTrailer) return GifBlock{GifBlockKind::kTrailer, offset, 1};
  if (first == kImageSeparator) {
    // The packed byte at offset + 9 must exist before the local colour table size is read from it.
    if (data.size() - offset <= kImagePackedByte) return std::nullopt;
    const std::size_t head = kImageHead + ColourTableBytes(data[offset + kImagePackedByte]);
    return ChainedBlock(data, offset, GifBlockKind::kImage, head);
  }
  // An extension needs its label byte as well.
  if (first != kExtensionIntroducer || data.size() - offset < 2) return std::nullopt;
  switch (data[offset + 1]) {
    case kApplicationLabel:
      return ChainedBlock(data, offset, GifBlockKind::kApplicationExtension, kApplicationHead);
    case kCommentLabel:
      return ChainedBlock(data, offset, GifBlockKind::kCommentExtension, kCommentHead);
    case kPlainTextLabel:
      return ChainedBlock(data, offset, GifBlockKind::kPlainText, kPlainTextHead);
    case kGraphicControlLabel:
      // A graphic control extension has a fixed size of eight bytes (introducer, label, size,
      // packed, two delay bytes, transparent index and terminator) and is not walked as a chain.
      if (data.size() - offset < kGraphicControlBytes) return std::nullopt;
      return GifBlock{GifBlockKind::kGraphicControl, offset, kGraphicControlBytes};
    default:
      return std::nullopt;
  }
}

bool IsGif(std::span<const std::uint8_t> data) {
  return data.size() >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
}

std::optional<GifScreen> ReadGifScreen(std::span<const std::uint8_t> data) {
  if (!IsGif(data) || data.size() < kGifHeaderBytes) return std::nullopt;
  GifScreen screen;
  screen.width = Le16(data, 6);
  screen.height = Le16(data, 8);
  screen.globalColourTableBytes = ColourTableBytes(data[10]);
  screen.firstBlockOffset = kGifHeaderBytes + screen.globalColourTableBytes;
  return screen;
}

std::optional<GifLayout> WalkGif(std::span<const std::uint8_t> data) {
  const auto screen = ReadGifScreen(data);
  if (!screen) return std::nullopt;
  GifLayout layout;
  layout.screen = *screen;

  std::size_t at = screen->firstBlockOffset;
  GifGraphicBlock pending;
  bool open = false;  // a control extension waits for its picture
  // Capping the list bounds memory and time; a file with more pictures returns its first ones with
  // reachedTrailer false.
  while (layout.graphicBlocks.size() < kMaxGifGraphicBlocks) {
    const auto block = ReadGifBlock(data, at);
    // A bad or truncated block ends the walk with reachedTrailer still false.
    if (!block) return layout;
    if (block->kind == GifBlockKind::kTrailer) {
      layout.reachedTrailer = true;
      return layout;
    }
    // Unless a control extension is waiting, pending restarts at this block, so an application or
    // comment extension between pictures is outside the next picture's range, while one after a
    // control extension is inside it.
    if (!open) pending = GifGraphicBlock{.offset = at};
    switch (block->kind) {
      case GifBlockKind::kGraphicControl:
        // Several control extensions before one picture: the last one holds,
        // as the decoders that composite the frames do.
        open = true;
        pending.hasGraphicControl = true;
        // The disposal bits come from the packed byte at at + 3 and the delay from at + 4 and at +
        // 5, both within the eight bytes that ReadGifBlock checked.
        pending.disposal = static_cast<std::uint8_t>((data[at + 3] >> 2) & 0x07);
        pending.delay = Le16(data, at + 4);
        break;
      case GifBlockKind::kImage:
        pending.isImage = true;
        pending.left = Le16(data, at + 1);
        pending.top = Le16(data, at + 3);
        pending.width = Le16(data, at + 5);
        pending.height = Le16(data, at + 7);
        // An image then closes its picture just as a plain text extension does.
        [[fallthrough]];
      case GifBlockKind::kPlainText:
        pending.end = at + block->length;
        layout.graphicBlocks.push_back(pending);
        open = false;
        break;
      default:
        break;  // application and comment extensions belong to no picture of their own
    }
    // A block's length is always positive, so each round moves forward.
    at += block->length;
  }
  return layout;
}

std::size_t CountGifGraphicBlocks(std::span<const std::uint8_t> data) {
  const auto layout = WalkGif(data);
  return layout ? layout->graphicBlocks.size() : 0;
}

}  // namespace picture
