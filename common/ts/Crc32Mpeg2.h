#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ts {

constexpr std::size_t kCrcBytes = 4;

// CRC-32/MPEG-2: polynomial 0x04C11DB7, register starts at all ones, MSB
// first, no reflection, no final XOR. Over a whole section including its CRC
// the result is 0. Takes the fastest form this processor runs.
std::uint32_t ComputeCrc32Mpeg2(std::span<const std::uint8_t> bytes);

// Writes the CRC of buffer[0, length) big-endian into buffer[length, length+4)
// and returns length + 4. The buffer must hold length + 4 bytes.
std::size_t AppendSectionCrc(std::span<std::uint8_t> buffer, std::size_t length);

// The CRC of `length` bytes whose CRC was `crc`, after the byte at `offset`
// changed by `flip` (old XOR new). The CRC is linear: only the change's own
// effect is added, so the other bytes are not read again.
std::uint32_t Crc32Mpeg2AfterByteChange(std::uint32_t crc, std::size_t length, std::size_t offset,
                                        std::uint8_t flip);

// The forms behind ComputeCrc32Mpeg2, each giving the same value; named so
// tests hold every form to the one-table-lookup-per-byte reference.
namespace crc_forms {
std::uint32_t Bytewise(std::span<const std::uint8_t> bytes);
std::uint32_t SlicedBy16(std::span<const std::uint8_t> bytes);
// Carry-less multiplication; only where CarrylessAvailable() says so.
bool CarrylessAvailable();
std::uint32_t Carryless(std::span<const std::uint8_t> bytes);
}  // namespace crc_forms

}  // namespace ts
