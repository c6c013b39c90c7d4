#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline constexpr std::size_t kBmpHeaderBytes = 54;  // file header and the 40-byte info header

// A BMP with the 40-byte info header and `pixelBytes` zero bytes after it,
// the file size filled in; `imageBytes` is what the header says the pixels take.
std::vector<std::uint8_t> BmpWithInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                            std::uint32_t compression, std::size_t pixelBytes,
                                            std::uint32_t imageBytes = 0);

// The bytes of one 24-bit row, padded to four.
int Bmp24RowBytes(int width);

}  // namespace testsupport
