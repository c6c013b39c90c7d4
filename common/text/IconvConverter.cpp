/*
 * Owns one iconv descriptor, which can be moved but not copied. Open checks both code page names
 * before asking iconv. Convert feeds the input through a 256-byte buffer, appending each piece to
 * `out`, and either hands a rejected byte to the handler or stops. It resets the descriptor's
 * state before the conversion and after each rejected byte.
 */
#include "common/text/IconvConverter.h"

#include <cerrno>
#include <utility>

namespace text {
namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kChunkBytes = 256;

}  // namespace

std::optional<IconvConverter> IconvConverter::Open(std::string_view to, std::string_view from) {
  const std::string toName(to);
  const std::string fromName(from);
  // An embedded NUL would cut the name short at c_str, so such names are refused.
  if (toName.empty() || fromName.empty() || toName.find('\0') != std::string::npos ||
      fromName.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  const iconv_t handle = ::iconv_open(toName.c_str(), fromName.c_str());
  if (handle == kNoHandle) return std::nullopt;
  return IconvConverter(handle);
}

// The source is left with no handle, so its destructor closes nothing.
IconvConverter::IconvConverter(IconvConverter&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)) {}

IconvConverter& IconvConverter::operator=(IconvConverter&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

IconvConverter::~IconvConverter() { Close(); }

void IconvConverter::Close() {
  if (handle_ != kNoHandle) ::iconv_close(handle_);
  handle_ = kNoHandle;
}

bool IconvConverter::Convert(std::string_view in, std::string& out, const BadByte& onBad) {
  if (handle_ == kNoHandle) {
    // With no descriptor, only empty input succeeds unless a handler is given, which then takes
    // every byte as bad.
    if (!onBad) return in.empty();
    for (const char c : in) onBad(out, static_cast<std::uint8_t>(c));
    return true;
  }
  // A conversion cut short last time must not leave its state behind.
  ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
  char* from = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[kChunkBytes];
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = ::iconv(handle_, &from, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    // E2BIG only means the buffer filled; its bytes are already appended, so the loop goes on with
    // fresh room.
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off at the end.
    if (!onBad) return false;
    // The offending byte goes to the handler and is skipped; the state reset below lets conversion
    // resume at the next byte.
    onBad(out, static_cast<std::uint8_t>(*from));
    ++from;
    --left;
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state of the target.
  char* to = buffer;
  std::size_t room = sizeof buffer;
  ::iconv(handle_, nullptr, nullptr, &to, &room);
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  return true;
}

}  // namespace text
