#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace plakor::ui {

// Texts of the editor and the catalogue besides the boxes' own texts (whose
// conversions are in uikit/BoxText.h): limits, file names, line breaks.

// Said when a change could not be written to adv_config.ini.
inline const QString kSaveFailedNote =
    QStringLiteral("The ad configuration file could not be saved; the change is not stored.");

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
