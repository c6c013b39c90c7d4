#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace tidewell::ui {

// Files and the wire carry the boxes' code page (GBK); the window decodes
// its bytes to show and encodes what the operator types.

// Bytes of the code page to text; bytes it does not define show as U+FFFD.
QString DecodeGbk(std::string_view bytes);
// Text to bytes of the code page; nullopt when a character has no GBK form.
std::optional<std::string> EncodeGbk(const QString& text);

// A message of the core: its own texts are UTF-8, parts copied from a file
// may be GBK. Shown as UTF-8 when it is valid UTF-8, else as GBK.
QString DecodeMessage(std::string_view bytes);

}  // namespace tidewell::ui
