#pragma once

#include <string_view>

#include <QString>

namespace plakor::ui {

// An 8-bit status line for the screen: bytes that are valid UTF-8 show as
// UTF-8 (paths on this system), anything else is decoded from GBK; bytes
// GBK does not define show as U+FFFD.
QString DecodeStatusText(std::string_view bytes);

}  // namespace plakor::ui
