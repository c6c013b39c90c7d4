/*
 * Converts the toolkit's Ethernet adapter list into NetworkAdapter records, copying each address
 * and name as std::string, in the same order.
 */
#include "plakor/ui/shell/AdapterList.h"

#include "common/ui/uikit/EthernetAdapters.h"

namespace plakor::ui {

std::vector<NetworkAdapter> ListEthernetAdapters() {
  std::vector<NetworkAdapter> adapters;
  for (const uikit::EthernetAdapter& adapter : uikit::EthernetAdapters())
    adapters.push_back({adapter.address.toStdString(), adapter.name.toStdString()});
  return adapters;
}

}  // namespace plakor::ui
