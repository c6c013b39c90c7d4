#include "ts/Crc32Mpeg2.h"

#include <array>
#include <cassert>

namespace ts {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t reg = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : reg << 1;
    }
    table[i] = reg;
  }
  return table;
}

constexpr auto kTable = MakeTable();

}  // namespace

std::uint32_t ComputeCrc32Mpeg2(std::span<const std::uint8_t> bytes) {
  std::uint32_t reg = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    reg = (reg << 8) ^ kTable[(reg >> 24) ^ b];
  }
  return reg;
}

std::size_t AppendSectionCrc(std::span<std::uint8_t> buffer, std::size_t length) {
  assert(length + kCrcBytes <= buffer.size());
  const std::uint32_t crc = ComputeCrc32Mpeg2(buffer.first(length));
  buffer[length + 0] = static_cast<std::uint8_t>(crc >> 24);
  buffer[length + 1] = static_cast<std::uint8_t>(crc >> 16);
  buffer[length + 2] = static_cast<std::uint8_t>(crc >> 8);
  buffer[length + 3] = static_cast<std::uint8_t>(crc);
  return length + kCrcBytes;
}

}  // namespace ts
