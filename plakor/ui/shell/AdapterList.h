#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plakor::ui {

// The first IPv4 address (dotted decimal) of every Ethernet interface, in
// the system's order. The dialog gets it through this seam so that tests
// can offer adapters the machine does not have.
using AdapterLister = std::function<std::vector<std::string>()>;

// The system's list, from QNetworkInterface. Interfaces of other types
// (loopback, Wi-Fi, tunnels) and interfaces without an IPv4 address are left out.
std::vector<std::string> ListEthernetAdapters();

}  // namespace plakor::ui
