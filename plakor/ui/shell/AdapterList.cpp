#include "plakor/ui/shell/AdapterList.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace plakor::ui {

// The same interfaces as uikit::EthernetAdapterAddresses, with their names.
std::vector<NetworkAdapter> ListEthernetAdapters() {
  std::vector<NetworkAdapter> adapters;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    if (interface.type() != QNetworkInterface::Ethernet) continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      adapters.push_back({entry.ip().toString().toStdString(), interface.name().toStdString()});
      break;  // only the first IPv4 address of an adapter
    }
  }
  return adapters;
}

}  // namespace plakor::ui
