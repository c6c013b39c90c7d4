#pragma once

#include <cstdint>

#include <QStringList>

#include "common/ui/uikit/StoredAdapter.h"

class QComboBox;

namespace tidewell::ui {

// The sending adapter chosen in the window, kept per user (organisation
// "Kestrion", application "IPTV", value "eth"): "Default" or a dotted
// decimal IPv4 address. It takes effect at the next start.
uikit::StoredAdapter StoredSendingAdapter();

// Fills the adapter box ("Default", then `adapters`) and selects the stored
// choice when it is offered; returns the address to bind (network order,
// 0 for any).
std::uint32_t FillAdapterBox(QComboBox* box, const QStringList& adapters);

}  // namespace tidewell::ui
