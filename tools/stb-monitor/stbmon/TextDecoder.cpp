/*
 * Converts 8-bit text in a chosen code page to UTF-8. The input is split at control bytes, which
 * are escaped as \xHH directly, and the runs between them go through the iconv converter.
 */
#include "tools/stb-monitor/stbmon/TextDecoder.h"

#include <utility>

#include "tools/stb-monitor/stbmon/Printf.h"

namespace stbmon {
namespace {

void AppendEscaped(std::string& out, std::uint8_t byte) { out += Printf("\\x%02X", byte); }

bool IsControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::optional<TextDecoder> TextDecoder::Open(std::string_view codePage) {
  auto converter = text::IconvConverter::Open("UTF-8", codePage);
  if (!converter) return std::nullopt;
  return TextDecoder(std::move(*converter), std::string(codePage));
}

std::string TextDecoder::Decode(std::span<const std::uint8_t> bytes) {
  std::string out;
  lastUndecodable_ = 0;
  // The converter is handed this for bytes it cannot map. Such bytes are escaped the same way as
  // control bytes, but only they are counted.
  const auto undecodable = [this](std::string& to, std::uint8_t byte) {
    AppendEscaped(to, byte);
    ++lastUndecodable_;
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Control bytes are escaped before conversion so they never reach a terminal.
    if (IsControl(bytes[at])) {
      AppendEscaped(out, bytes[at++]);
      continue;
    }
    // Example: the bytes A, newline, B become the run "A", then \x0A, then the run "B".
    std::size_t run = at;
    while (run < bytes.size() && !IsControl(bytes[run])) ++run;
    converter_.Convert(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), run - at),
                       out, undecodable);
    at = run;
  }
  return out;
}

}  // namespace stbmon
