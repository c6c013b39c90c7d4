#pragma once

#include <cstddef>
#include <string>

#include <QString>

namespace tidewell::ui {

// Why a typed Name or Remark cannot go into the channel list file.
enum class TextRefusal {
  kNone,
  kSeparator,  // ':' or '#', which end a field of the file
  kLineBreak,  // a line break or another control character
  kNotGbk,     // a character the GBK code page cannot hold
  kTooLong,    // more bytes than the field holds
};

// Checks a typed text and gives its GBK bytes in `bytes` when it can be
// stored in a field of `maxBytes`.
TextRefusal CheckEntryText(const QString& text, std::size_t maxBytes, std::string& bytes);

// The message for a refused field, naming it.
QString RefusalMessage(TextRefusal refusal, const QString& field, std::size_t maxBytes);

}  // namespace tidewell::ui
