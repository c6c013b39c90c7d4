#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

// Writes small GIF files block by block, for tests that need exact control
// over the block structure (frames, control extensions, broken blocks).
// The palette is global, four colours (0xRRGGBB); pixel values are indices.
class GifBuilder {
 public:
  GifBuilder(std::uint16_t width, std::uint16_t height, std::vector<std::uint32_t> palette);

  GifBuilder& Loop();  // NETSCAPE2.0 application extension, loop forever
  GifBuilder& Comment(std::string_view text);
  // Graphic Control Extension; `transparent` < 0 means none.
  GifBuilder& Control(std::uint16_t delay, std::uint8_t disposal, int transparent = -1);
  GifBuilder& Image(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                    const std::vector<std::uint8_t>& pixels);
  // An image of one colour.
  GifBuilder& Fill(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                   std::uint8_t index);
  GifBuilder& PlainText(std::string_view text);
  GifBuilder& Raw(const std::vector<std::uint8_t>& bytes);

  // The file so far, with the trailer.
  std::vector<std::uint8_t> Bytes() const;
  // The file so far, without the trailer.
  const std::vector<std::uint8_t>& Body() const { return bytes_; }

 private:
  void Le16(std::uint16_t value);
  void SubBlocks(const std::vector<std::uint8_t>& payload);

  std::vector<std::uint8_t> bytes_;
};

}  // namespace testsupport
