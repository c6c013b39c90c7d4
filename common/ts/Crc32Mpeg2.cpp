#include "common/ts/Crc32Mpeg2.h"

#include <array>
#include <cassert>

#if defined(__x86_64__)
#include <immintrin.h>
#define TS_CRC_CARRYLESS 1
#endif

namespace ts {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7;
constexpr std::uint32_t kInitialRegister = 0xFFFFFFFFu;
constexpr std::size_t kSlices = 16;

// table[0] is the byte-wise table; table[s][b] is b's effect after s more
// zero bytes, so sixteen lookups advance the register by sixteen bytes.
constexpr std::array<std::array<std::uint32_t, 256>, kSlices> MakeTables() {
  std::array<std::array<std::uint32_t, 256>, kSlices> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t reg = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : reg << 1;
    }
    table[0][i] = reg;
  }
  for (std::size_t s = 1; s < kSlices; ++s) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t prev = table[s - 1][i];
      table[s][i] = (prev << 8) ^ table[0][prev >> 24];
    }
  }
  return table;
}

constexpr auto kTables = MakeTables();

// a * b mod P, both of degree below 32, first bit most significant.
constexpr std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (int bit = 31; bit >= 0; --bit) {
    product = (product & 0x80000000u) ? (product << 1) ^ kPolynomial : product << 1;
    if (((a >> bit) & 1u) != 0) product ^= b;
  }
  return product;
}

// powers[i] = x^(8 * 2^i) mod P: what 2^i zero bytes do to the register.
constexpr std::array<std::uint32_t, 64> MakeZeroBytePowers() {
  std::array<std::uint32_t, 64> powers{};
  powers[0] = 0x100;  // x^8
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = MultiplyModP(powers[i - 1], powers[i - 1]);
  return powers;
}

constexpr auto kZeroBytePowers = MakeZeroBytePowers();

std::uint32_t BytewiseFrom(std::uint32_t reg, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    reg = (reg << 8) ^ kTables[0][(reg >> 24) ^ b];
  }
  return reg;
}

std::uint32_t SlicedFrom(std::uint32_t reg, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= kSlices) {
    // The register meets the first four bytes; the other twelve go in as they are.
    const std::uint32_t head = reg ^ (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                      std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
    reg = kTables[15][head >> 24] ^ kTables[14][(head >> 16) & 0xFF] ^
          kTables[13][(head >> 8) & 0xFF] ^ kTables[12][head & 0xFF];
    for (std::size_t i = 4; i < kSlices; ++i) reg ^= kTables[15 - i][p[i]];
    p += kSlices;
    n -= kSlices;
  }
  return BytewiseFrom(reg, std::span<const std::uint8_t>(p, n));
}

#ifdef TS_CRC_CARRYLESS

// x^n mod P, the folding distances below.
constexpr std::uint64_t XPowerModP(int n) {
  std::uint32_t r = 1;
  for (int i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : r << 1;
  return r;
}

constexpr std::size_t kBlock = 16;
constexpr std::size_t kLanes = 4;
constexpr std::size_t kMinCarrylessBytes = 2 * kLanes * kBlock;  // below this the tables win

// Folds a 128-bit value (first byte most significant) forward by the
// distance whose constants `k` holds: high half x^(d+64), low half x^d.
__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i value, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(value, k, 0x11), _mm_clmulepi64_si128(value, k, 0x00));
}

__attribute__((target("pclmul,ssse3"))) inline __m128i LoadBigEndian(const std::uint8_t* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// The message as a polynomial is kept congruent mod P in four 128-bit lanes
// that are folded 512 bits forward per step, then into one lane; the last
// 128 bits go through the table, which multiplies by x^32 and reduces.
__attribute__((target("pclmul,ssse3"))) std::uint32_t CarrylessFrom(
    std::uint32_t reg, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMinCarrylessBytes) return SlicedFrom(reg, bytes);
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  const __m128i by512 = _mm_set_epi64x(static_cast<long long>(XPowerModP(512 + 64)),
                                       static_cast<long long>(XPowerModP(512)));
  const __m128i by128 = _mm_set_epi64x(static_cast<long long>(XPowerModP(128 + 64)),
                                       static_cast<long long>(XPowerModP(128)));
  __m128i lane[kLanes];  // a plain array: std::array drops the vector type's alignment attribute
  for (std::size_t i = 0; i < kLanes; ++i) lane[i] = LoadBigEndian(p + i * kBlock);
  // The register stands for the first 32 message bits' complement.
  lane[0] = _mm_xor_si128(lane[0], _mm_set_epi32(static_cast<int>(reg), 0, 0, 0));
  p += kLanes * kBlock;
  n -= kLanes * kBlock;
  while (n >= kLanes * kBlock) {
    for (std::size_t i = 0; i < kLanes; ++i) {
      lane[i] = _mm_xor_si128(Fold(lane[i], by512), LoadBigEndian(p + i * kBlock));
    }
    p += kLanes * kBlock;
    n -= kLanes * kBlock;
  }
  __m128i acc = lane[0];
  for (std::size_t i = 1; i < kLanes; ++i) acc = _mm_xor_si128(Fold(acc, by128), lane[i]);
  while (n >= kBlock) {
    acc = _mm_xor_si128(Fold(acc, by128), LoadBigEndian(p));
    p += kBlock;
    n -= kBlock;
  }
  std::array<std::uint8_t, kBlock> last{};
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last.data()), _mm_shuffle_epi8(acc, reverse));
  const std::uint32_t folded = SlicedFrom(0, last);
  return SlicedFrom(folded, std::span<const std::uint8_t>(p, n));
}

bool DetectCarryless() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

#endif

using CrcForm = std::uint32_t (*)(std::uint32_t, std::span<const std::uint8_t>);

CrcForm FastestForm() {
#ifdef TS_CRC_CARRYLESS
  if (DetectCarryless()) return CarrylessFrom;
#endif
  return SlicedFrom;
}

}  // namespace

namespace crc_forms {

std::uint32_t Bytewise(std::span<const std::uint8_t> bytes) {
  return BytewiseFrom(kInitialRegister, bytes);
}

std::uint32_t SlicedBy16(std::span<const std::uint8_t> bytes) {
  return SlicedFrom(kInitialRegister, bytes);
}

bool CarrylessAvailable() {
#ifdef TS_CRC_CARRYLESS
  static const bool available = DetectCarryless();
  return available;
#else
  return false;
#endif
}

std::uint32_t Carryless(std::span<const std::uint8_t> bytes) {
#ifdef TS_CRC_CARRYLESS
  assert(CarrylessAvailable());
  return CarrylessFrom(kInitialRegister, bytes);
#else
  return SlicedBy16(bytes);
#endif
}

}  // namespace crc_forms

std::uint32_t ComputeCrc32Mpeg2(std::span<const std::uint8_t> bytes) {
  static const CrcForm form = FastestForm();
  return form(kInitialRegister, bytes);
}

std::uint32_t Crc32Mpeg2AfterByteChange(std::uint32_t crc, std::size_t length, std::size_t offset,
                                        std::uint8_t flip) {
  assert(offset < length);
  // The register a zero start gives after the flip alone, then the bytes after it (zeros in the difference).
  std::uint32_t effect = kTables[0][flip];
  std::size_t i = 0;
  for (std::size_t after = length - offset - 1; after != 0; after >>= 1, ++i) {
    if ((after & 1u) != 0) effect = MultiplyModP(effect, kZeroBytePowers[i]);
  }
  return crc ^ effect;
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
