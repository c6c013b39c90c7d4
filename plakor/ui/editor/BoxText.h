#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace plakor::ui {

// Texts the boxes show (text1, text2, channel names) travel in their code
// page, GBK; the windows convert only to show and to store what is typed
// (uikit/BoxText.h).

// The engine sends at most this many bytes of text1 and text2.
inline constexpr std::size_t kMaxBoxTextBytes = 255;

// Picture paths and names are the file system's bytes.
QString DecodeFileName(std::string_view bytes);
// None when the file system's encoding cannot hold `text` exactly.
std::optional<std::string> EncodeFileName(const QString& text);

// A value the configuration file cannot hold: it is line-based.
bool HoldsLineBreak(const QString& text);

// The part after the last '/' (or '\', for paths written on Windows), or
// the whole path when it has neither.
std::string FileNameOf(std::string_view path);

}  // namespace plakor::ui
