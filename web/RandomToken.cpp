/*
 * Converts between bytes and hex, and hands out random tokens and a constant-time compare, using
 * OpenSSL's random source and CRYPTO_memcmp.
 */
#include "web/RandomToken.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace web {
namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Accepts both cases, so BytesOfHex("0aFF") gives the bytes 0x0A and 0xFF, although HexOf only
// writes lower case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexOf(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0F];
  }
  return hex;
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
  // Empty hex has even length and gives an empty byte string, not none.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::string RandomToken() {
  // 32 random bytes become a 64-character hex token.
  std::string bytes(kTokenBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes from the system");
  }
  return HexOf(bytes);
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Two empty texts never match, so an unset secret never equals an empty one that was sent.
  return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace web
