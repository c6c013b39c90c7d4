#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/files/AtomicFileSave.h"

namespace web {

// The console's password, kept only as a salted PBKDF2-HMAC-SHA256 hash:
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (hex), in a file only its owner
// may read.

inline constexpr int kPasswordIterations = 600000;
inline constexpr std::size_t kMinPasswordChars = 8;
inline constexpr std::size_t kMaxPasswordChars = 1024;

// The stored form of `password` with a fresh salt; none when the system
// gave no random bytes.
std::optional<std::string> HashPassword(std::string_view password, int iterations = kPasswordIterations);
// Whether `password` matches the stored form (compared in constant time).
bool VerifyPassword(std::string_view password, std::string_view stored);

// Why a new password is refused; empty when it is taken.
std::string CheckNewPassword(std::string_view password);

// Writes the stored form to `path`, mode 0600 whatever was there.
files::SaveOutcome SavePasswordFile(const std::string& path, std::string_view stored);
// The stored form; none when there is no readable file.
std::optional<std::string> ReadPasswordFile(const std::string& path);

}  // namespace web
