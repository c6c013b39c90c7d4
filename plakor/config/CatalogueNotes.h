#pragma once

#include <cstddef>
#include <string_view>

namespace plakor {

// What the operator is told about a catalogue change, in the same words by
// every front end that edits adv_config.ini.

// A change that could not be written to adv_config.ini.
inline constexpr std::string_view kSaveFailedText =
    "The ad configuration file could not be saved; the change is not stored.";

// [pic-N] no longer holds the entry the operator was shown.
inline constexpr std::string_view kEntryChangedText =
    "This ad was changed in the file by someone else; nothing was saved. The catalogue was reloaded.";

// Follows the field's name when GBK cannot hold what was typed.
inline constexpr std::string_view kGbkRefusedText =
    ": the boxes' code page (GBK) cannot hold a character; not saved.";

// The engine sends at most this many bytes of text1 and text2.
inline constexpr std::size_t kMaxBoxTextBytes = 255;

}  // namespace plakor
