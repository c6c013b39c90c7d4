#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace picture {

// Size of the signature ("GIF87a"/"GIF89a") plus the Logical Screen Descriptor.
constexpr std::size_t kGifHeaderBytes = 13;
// A walk lists at most this many graphic blocks; a longer animation plays
// its first ones. Bounds the memory a hostile file can make us spend.
constexpr std::size_t kMaxGifGraphicBlocks = 10000;
// Delay marker of a graphic block without a Graphic Control Extension.
constexpr std::uint32_t kNoGifDelay = 0xFFFFFFFFu;

enum class GifBlockKind : std::uint8_t {
  kApplicationExtension,
  kCommentExtension,
  kGraphicControl,
  kPlainText,
  kImage,
  kTrailer,
};

struct GifBlock {
  GifBlockKind kind = GifBlockKind::kTrailer;
  std::size_t offset = 0;
  std::size_t length = 0;  // always positive, and offset + length <= data size
};

// The block that starts at `offset`, or nothing when its first bytes are
// unrecognised or the block (its sub-block chain included) runs past the data.
std::optional<GifBlock> ReadGifBlock(std::span<const std::uint8_t> data, std::size_t offset);

// True when the data begins with "GIF", whatever version follows.
bool IsGif(std::span<const std::uint8_t> data);

struct GifScreen {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::size_t globalColourTableBytes = 0;
  std::size_t firstBlockOffset = 0;  // kGifHeaderBytes + global colour table
};

// Signature and Logical Screen Descriptor; nothing when the data is not a GIF
// or too short to hold them.
std::optional<GifScreen> ReadGifScreen(std::span<const std::uint8_t> data);

// One picture of the animation: an optional Graphic Control Extension and the
// blocks after it up to and including the Image or Plain Text Extension that
// closes it.
struct GifGraphicBlock {
  std::size_t offset = 0;  // first byte (the control extension when there is one)
  std::size_t end = 0;     // one past the closing Image or Plain Text Extension
  bool isImage = false;    // false: closed by a Plain Text Extension
  bool hasGraphicControl = false;
  std::uint32_t delay = kNoGifDelay;  // hundredths of a second
  std::uint8_t disposal = 0;          // bits 4-2 of the control extension's packed byte
  std::uint16_t left = 0, top = 0, width = 0, height = 0;  // images only
};

struct GifLayout {
  GifScreen screen;
  std::vector<GifGraphicBlock> graphicBlocks;  // in file order, at most kMaxGifGraphicBlocks
  bool reachedTrailer = false;  // false: the walk stopped at a bad or truncated block
};

// Walks the blocks after the header and lists the graphic blocks. A bad or
// truncated block ends the walk; what came before it stays listed. Nothing
// when the header itself is missing. Safe on any input.
std::optional<GifLayout> WalkGif(std::span<const std::uint8_t> data);

// Number of graphic blocks (0 for anything that is not a GIF with at least
// one complete graphic block). A GIF with none cannot be shown.
std::size_t CountGifGraphicBlocks(std::span<const std::uint8_t> data);

}  // namespace picture
