#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace uikit {

// The windows' side of the boxes' code page: files and the wire carry GBK
// bytes; a window decodes them to show and encodes what the operator types.

// GBK bytes as text; bytes GBK does not define show as U+FFFD.
QString FromGbk(std::string_view bytes);
// The GBK bytes of `text`; none when GBK cannot hold one of its characters.
std::optional<std::string> ToGbk(const QString& text);
// A line or message of the core: its own texts are UTF-8 (and so are paths
// on this system), while parts copied from a file may be GBK. Shown as
// UTF-8 when it is valid UTF-8, else as GBK.
QString FromUtf8OrGbk(std::string_view bytes);

}  // namespace uikit
