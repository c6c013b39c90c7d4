#include "common/ui/uikit/EthernetAdapters.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace uikit {

QStringList EthernetAdapterAddresses() {
  QStringList addresses;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    if (interface.type() != QNetworkInterface::Ethernet) continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      addresses << entry.ip().toString();
      break;  // only the first IPv4 address of an adapter
    }
  }
  return addresses;
}

}  // namespace uikit
