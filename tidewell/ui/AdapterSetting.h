#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace tidewell::ui {

constexpr const char* kDefaultAdapter = "Default";

// The sending adapter chosen in the window, kept per user (organisation
// "Kestrion", application "IPTV", value "eth"): "Default" or a dotted
// decimal IPv4 address. It takes effect at the next start.
std::optional<QString> ReadAdapterSetting();
void StoreAdapterSetting(const QString& text);

// The first IPv4 address of every Ethernet interface, in the order the
// system gives them.
QStringList EthernetAdapterAddresses();

}  // namespace tidewell::ui
