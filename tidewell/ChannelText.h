#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tidewell {

// Why a typed Name or Remark cannot go into the channel list file.
enum class TextRefusal {
  kNone,
  kSeparator,  // ':' or '#', which end a field of the file
  kLineBreak,  // a line break or another control character
  kNotGbk,     // a character the GBK code page cannot hold
  kTooLong,    // more bytes than the field holds
};

// Checks a text typed as UTF-8 and gives its GBK bytes in `bytes` when it
// can be stored in a field of `maxBytes`.
TextRefusal CheckChannelText(std::string_view utf8, std::size_t maxBytes, std::string& bytes);

// The message for a refused field, naming it.
std::string ChannelTextRefusalMessage(TextRefusal refusal, std::string_view field, std::size_t maxBytes);

}  // namespace tidewell
