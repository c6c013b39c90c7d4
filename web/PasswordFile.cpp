/*
 * Hashes, checks and stores the console password: HashPassword draws a salt and derives a
 * PBKDF2-SHA256 hash through Derive, VerifyPassword splits a stored form on '$' and derives again
 * with its salt and count, and SavePasswordFile and ReadPasswordFile move that form to and from
 * disk, the saved copy ending in a line feed that verification strips.
 */
#include "web/PasswordFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "common/files/BoundedFileReader.h"
#include "web/RandomToken.h"

namespace web {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kMaxPasswordFileBytes = 1024;
// A stored count outside these bounds is refused before any derivation is run.
constexpr int kMinIterations = 1;
constexpr int kMaxIterations = 100000000;

std::optional<std::vector<unsigned char>> Derive(std::string_view password, std::string_view salt,
                                                 int iterations) {
  std::vector<unsigned char> hash(kHashBytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1) {
    return std::nullopt;
  }
  return hash;
}

// Every '$' starts a new part, so "a$$b" gives three parts with an empty middle; after the last
// '$', end - start is huge and substr clamps it to the rest of the text.
std::vector<std::string_view> SplitDollar(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('$', start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> HashPassword(std::string_view password, int iterations) {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) {
    return std::nullopt;
  }
  const auto hash = Derive(password, salt, iterations);
  if (!hash) return std::nullopt;
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + HexOf(salt) + "$" +
         HexOf(std::string_view(reinterpret_cast<const char*>(hash->data()), hash->size()));
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r')) stored.remove_suffix(1);
  const auto parts = SplitDollar(stored);
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  int iterations = 0;
  const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < kMinIterations ||
      iterations > kMaxIterations) {
    return false;
  }
  const auto salt = BytesOfHex(parts[2]);
  const auto expected = BytesOfHex(parts[3]);
  // The salt may be of any length, but the hash must be exactly 32 bytes for the fixed-length
  // compare below.
  if (!salt || !expected || expected->size() != kHashBytes) return false;
  const auto hash = Derive(password, *salt, iterations);
  return hash && CRYPTO_memcmp(hash->data(), expected->data(), kHashBytes) == 0;
}

std::string CheckNewPassword(std::string_view password) {
  // The length is password.size(), so it counts bytes of the typed text.
  if (password.size() < kMinPasswordChars) {
    return "the password is too short: at least " + std::to_string(kMinPasswordChars) + " characters";
  }
  if (password.size() > kMaxPasswordChars) {
    return "the password is too long: at most " + std::to_string(kMaxPasswordChars) + " characters";
  }
  return {};
}

files::SaveOutcome SavePasswordFile(const std::string& path, std::string_view stored) {
  // The save keeps an old file's mode; the hash is for its owner alone.
  if (::chmod(path.c_str(), 0600) != 0 && errno != ENOENT) {
    return {files::SaveFault::kNotWritable, errno, path};
  }
  return files::SaveFileAtomically(path, std::string(stored) + "\n", 0600);
}

std::optional<std::string> ReadPasswordFile(const std::string& path) {
  std::string text;
  if (!files::ReadWholeFile(path, kMaxPasswordFileBytes, text).Ok()) return std::nullopt;
  return text;
}

}  // namespace web
