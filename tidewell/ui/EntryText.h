#pragma once

#include <cstddef>
#include <string>

#include <QString>

#include "tidewell/ChannelText.h"

namespace tidewell::ui {

// Checks a typed text and gives its GBK bytes in `bytes` when it can be
// stored in a field of `maxBytes`.
TextRefusal CheckEntryText(const QString& text, std::size_t maxBytes, std::string& bytes);

// The message for a refused field, naming it.
QString RefusalMessage(TextRefusal refusal, const QString& field, std::size_t maxBytes);

}  // namespace tidewell::ui
