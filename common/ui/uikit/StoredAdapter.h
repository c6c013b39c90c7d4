#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace uikit {

// The organisation both windows keep their per-user settings under.
inline constexpr const char* kSettingsOrganisation = "Kestrion";

// The sending adapter a window keeps per user: the text "Default" or a
// dotted-decimal address, as the value "eth" of the program's settings
// (organisation and application name: ~/.config/<organisation>/<application>.conf).
class StoredAdapter {
 public:
  static constexpr const char* kValueName = "eth";
  // A reader's buffer: the text and its terminating zero must fit.
  static constexpr std::size_t kReadBufferBytes = 128;

  StoredAdapter(const char* organisation, const char* application)
      : organisation_(organisation), application_(application) {}

  // The stored text; nullopt when there is none, it cannot be read, or it
  // is kReadBufferBytes bytes or longer.
  std::optional<std::string> ReadAdapterSetting() const;
  // Stores the text; false when the settings file could not be written.
  bool StoreAdapterSetting(std::string_view text) const;

 private:
  const char* organisation_;
  const char* application_;
};

}  // namespace uikit
