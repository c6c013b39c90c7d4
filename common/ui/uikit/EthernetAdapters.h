#pragma once

#include <QStringList>

namespace uikit {

// The first IPv4 address (dotted decimal) of every Ethernet interface, in
// the system's order: what both windows offer as sending adapters.
// Interfaces of other types (loopback, Wi-Fi, tunnels) and interfaces
// without an IPv4 address are left out.
QStringList EthernetAdapterAddresses();

}  // namespace uikit
