#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plakor::ui {

// The first IPv4 address (dotted decimal) of every Ethernet interface, in
// the system's order. The dialog gets it through this seam so that tests
// can offer adapters the machine does not have.
using AdapterLister = std::function<std::vector<std::string>()>;

// The system's list (uikit::EthernetAdapterAddresses).
std::vector<std::string> ListEthernetAdapters();

}  // namespace plakor::ui
