/*
 * Passes the current address to sink::ApplyAdapterText and keeps the address it returns.
 */
#include "plakor/ui/shell/SendingAdapter.h"

#include "common/sink/Ipv4Address.h"

namespace plakor::ui {

void SendingAdapter::ApplyText(std::string_view text) {
  address_ = sink::ApplyAdapterText(text, address_);
}

}  // namespace plakor::ui
