#pragma once

// CRegedit: the stored sending adapter, kept in the per-user settings.

#include "common/ui/uikit/StoredAdapter.h"

namespace plakor::ui {

// Per-user settings of the window: ~/.config/Kestrion/Plakor.conf on Linux.
inline constexpr const char* kSettingsOrganisation = uikit::kSettingsOrganisation;
inline constexpr const char* kSettingsApplication = "Plakor";

// The stored sending adapter of Plakor ("Default" or a dotted-decimal
// address, the value "eth" of its settings), under the program's own name.
class CRegedit : public uikit::StoredAdapter {
 public:
  CRegedit() : StoredAdapter(kSettingsOrganisation, kSettingsApplication) {}
};

}  // namespace plakor::ui
