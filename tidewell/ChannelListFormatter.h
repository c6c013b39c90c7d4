#pragma once

#include <string>

#include "tidewell/ChannelList.h"

namespace tidewell {

// The whole channel list file as the writer produces it: header, the three
// settings, one @mcast line per entry in table order, @end; CR LF line ends.
std::string FormatChannelList(const ChannelList& list);

}  // namespace tidewell
