#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

class QComboBox;

namespace tidewell::ui {

constexpr const char* kDefaultAdapter = "Default";

// The sending adapter chosen in the window, kept per user (organisation
// "Kestrion", application "IPTV", value "eth"): "Default" or a dotted
// decimal IPv4 address. It takes effect at the next start.
std::optional<QString> ReadAdapterSetting();
void StoreAdapterSetting(const QString& text);

// Fills the adapter box ("Default", then `adapters`) and selects the stored
// choice when it is offered; returns the address to bind (network order,
// 0 for any).
std::uint32_t FillAdapterBox(QComboBox* box, const QStringList& adapters);

}  // namespace tidewell::ui
