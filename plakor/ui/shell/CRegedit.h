#pragma once

// CRegedit: the stored sending adapter, kept in the per-user settings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plakor::ui {

// Per-user settings of the window: ~/.config/Kestrion/Plakor.conf on Linux.
inline constexpr const char* kSettingsOrganisation = "Kestrion";
inline constexpr const char* kSettingsApplication = "Plakor";

// The stored sending adapter text ("Default" or a dotted-decimal address),
// the value "eth" of the per-user settings.
class CRegedit {
 public:
  static constexpr const char* kValueName = "eth";
  // A reader's buffer: the text and its terminating zero must fit.
  static constexpr std::size_t kReadBufferBytes = 128;

  // The stored text; nullopt when there is none, it cannot be read, or it
  // is kReadBufferBytes bytes or longer.
  std::optional<std::string> ReadAdapterSetting() const;
  // Stores the text; false when the settings file could not be written.
  bool StoreAdapterSetting(std::string_view text);
};

}  // namespace plakor::ui
