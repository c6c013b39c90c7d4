/*
 * Lists Ethernet interfaces from Qt's interface list, each with its first IPv4 address. The
 * address-only list comes from the same call, so the two share one order.
 */
#include "common/ui/uikit/EthernetAdapters.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace uikit {

std::vector<EthernetAdapter> EthernetAdapters() {
  std::vector<EthernetAdapter> adapters;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    if (interface.type() != QNetworkInterface::Ethernet) continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      // IPv6 entries are passed over, so an interface with IPv6 alone adds nothing.
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      adapters.push_back({entry.ip().toString(), interface.name()});
      break;  // only the first IPv4 address of an adapter
    }
  }
  return adapters;
}

QStringList EthernetAdapterAddresses() {
  QStringList addresses;
  for (const EthernetAdapter& adapter : EthernetAdapters()) addresses << adapter.address;
  return addresses;
}

}  // namespace uikit
