#pragma once

#include <string>

namespace stbmon {

// printf into a std::string; the compiler checks the format against the arguments.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace stbmon
