#include "ui/shell/AdapterList.h"

#include "uikit/EthernetAdapters.h"

namespace plakor::ui {

std::vector<std::string> ListEthernetAdapters() {
  std::vector<std::string> addresses;
  for (const QString& address : uikit::EthernetAdapterAddresses())
    addresses.push_back(address.toStdString());
  return addresses;
}

}  // namespace plakor::ui
