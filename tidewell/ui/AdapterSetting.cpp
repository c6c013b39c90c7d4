#include "tidewell/ui/AdapterSetting.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QSettings>

namespace tidewell::ui {
namespace {

constexpr const char* kOrganisation = "Kestrion";
constexpr const char* kApplication = "IPTV";
constexpr const char* kAdapterKey = "eth";

}  // namespace

std::optional<QString> ReadAdapterSetting() {
  QSettings settings(kOrganisation, kApplication);
  const QVariant value = settings.value(kAdapterKey);
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

void StoreAdapterSetting(const QString& text) {
  QSettings settings(kOrganisation, kApplication);
  settings.setValue(kAdapterKey, text);
  settings.sync();
}

QStringList EthernetAdapterAddresses() {
  QStringList addresses;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    if (interface.type() != QNetworkInterface::Ethernet) continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      addresses << entry.ip().toString();
      break;
    }
  }
  return addresses;
}

}  // namespace tidewell::ui
