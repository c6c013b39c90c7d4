#include "ui/shell/AdapterList.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace plakor::ui {

std::vector<std::string> ListEthernetAdapters() {
  std::vector<std::string> addresses;
  const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& interface : interfaces) {
    if (interface.type() != QNetworkInterface::Ethernet) continue;
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    for (const QNetworkAddressEntry& entry : entries) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      addresses.push_back(entry.ip().toString().toStdString());
      break;  // only the first IPv4 address of an adapter
    }
  }
  return addresses;
}

}  // namespace plakor::ui
