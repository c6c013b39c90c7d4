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

// Said when [pic-N] no longer holds the entry the window shows.
inline const QString kEntryChangedNote =
    QStringLiteral("This ad was changed in the file by someone else; nothing was saved. The catalogue was reloaded.");

// Said by the form and the channel pane while no ad is bound.
inline const QString kNoAdSelectedText = QStringLiteral("No ad is selected.");

// Said when the ad the form showed is no longer in the file.
inline const QString kEntryRemovedNote = QStringLiteral("The ad shown was removed from the file by someone else.");

// Said, after the field's name, when GBK cannot hold what was typed.
inline const QString kGbkRefusedNote =
    QStringLiteral(": the boxes' code page (GBK) cannot hold a character; not saved.");

// The engine sends at most this many bytes of text1 and text2.
inline constexpr std::size_t kMaxBoxTextBytes = 255;

// Picture paths and names are the file system's bytes.
QString DecodeFileName(std::string_view bytes);
// None when the file system's encoding cannot hold `text` exactly.
std::optional<std::string> EncodeFileName(const QString& text);
// The bytes of `text` typed over the path `stored`: a GBK path (shown
// decoded from GBK) stays GBK, so the file it names is still found; any
// other is the file system's.
std::optional<std::string> EncodeFileNameLike(const QString& text, std::string_view stored);

// A value the configuration file cannot hold: it is line-based.
bool HoldsLineBreak(const QString& text);


}  // namespace plakor::ui
