#pragma once

#include <span>
#include <string>

#include "tidewell/ChannelList.h"
#include "tidewell/ChannelListRead.h"

namespace tidewell {

// The whole channel list file as the writer produces it: header, the three
// settings, one @mcast line per entry in table order, @end; CR LF line ends.
// The lines the reader did not take go back byte for byte after the record
// they followed; a line whose channel is gone goes after the last channel.
std::string FormatChannelList(const ChannelList& list, std::span<const KeptLine> kept = {});

}  // namespace tidewell
