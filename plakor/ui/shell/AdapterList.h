#pragma once

#include <functional>
#include <vector>

#include "plakor/config/AdapterChoices.h"

namespace plakor::ui {

// Every Ethernet interface with an IPv4 address: its first address and its
// name, in the system's order. The dialog gets it through this seam so that
// tests can offer adapters the machine does not have.
using AdapterLister = std::function<std::vector<NetworkAdapter>()>;

// The system's list: uikit::EthernetAdapters.
std::vector<NetworkAdapter> ListEthernetAdapters();

}  // namespace plakor::ui
