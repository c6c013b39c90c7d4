#pragma once

#include <string_view>

namespace files {

// Writes every byte of `bytes` to `fd`, going on after short writes and
// interrupted calls; false (errno set) when a write fails.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace files
