#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace uikit {

// An adapter both windows offer for sending: its first IPv4 address
// (dotted decimal) and its interface name.
struct EthernetAdapter {
  QString address;
  QString name;
};

// Every Ethernet interface with an IPv4 address, in the system's order.
// Interfaces of other types (loopback, Wi-Fi, tunnels) and interfaces
// without an IPv4 address are left out.
std::vector<EthernetAdapter> EthernetAdapters();

// Their addresses alone.
QStringList EthernetAdapterAddresses();

}  // namespace uikit
