#include "stbmon/TextDecoder.h"

#include <cerrno>
#include <utility>

#include "stbmon/Printf.h"

namespace stbmon {
namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

void AppendEscaped(std::string& out, std::uint8_t byte) { out += Printf("\\x%02X", byte); }

}  // namespace

std::optional<TextDecoder> TextDecoder::Open(std::string_view codePage) {
  const std::string name(codePage);
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  const iconv_t handle = ::iconv_open("UTF-8", name.c_str());
  if (handle == kNoHandle) return std::nullopt;
  return TextDecoder(handle, name);
}

TextDecoder::TextDecoder(TextDecoder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), codePage_(std::move(other.codePage_)) {}

TextDecoder& TextDecoder::operator=(TextDecoder&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) ::iconv_close(handle_);
    handle_ = std::exchange(other.handle_, kNoHandle);
    codePage_ = std::move(other.codePage_);
  }
  return *this;
}

TextDecoder::~TextDecoder() {
  if (handle_ != kNoHandle) ::iconv_close(handle_);
}

std::string TextDecoder::Decode(std::span<const std::uint8_t> bytes) {
  std::string out;
  lastUndecodable_ = 0;
  if (handle_ == kNoHandle) {
    lastUndecodable_ = bytes.size();
    for (std::uint8_t b : bytes) AppendEscaped(out, b);
    return out;
  }
  ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Control bytes are escaped before conversion so they never reach a terminal.
    if (bytes[at] < 0x20 || bytes[at] == 0x7F) {
      AppendEscaped(out, bytes[at++]);
      continue;
    }
    std::size_t run = at;
    while (run < bytes.size() && bytes[run] >= 0x20 && bytes[run] != 0x7F) ++run;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data() + at));
    std::size_t inLeft = run - at;
    while (inLeft > 0) {
      char buffer[256];
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = ::iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut off at the end): show the byte and go on.
      AppendEscaped(out, static_cast<std::uint8_t>(*in));
      ++lastUndecodable_;
      ++in;
      --inLeft;
      ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state.
    char buffer[64];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    ::iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    at = run;
  }
  return out;
}

}  // namespace stbmon
