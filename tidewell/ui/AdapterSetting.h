#pragma once

#include <optional>

#include <QString>

namespace tidewell::ui {

constexpr const char* kDefaultAdapter = "Default";

// The sending adapter chosen in the window, kept per user (organisation
// "Kestrion", application "IPTV", value "eth"): "Default" or a dotted
// decimal IPv4 address. It takes effect at the next start.
std::optional<QString> ReadAdapterSetting();
void StoreAdapterSetting(const QString& text);

}  // namespace tidewell::ui
