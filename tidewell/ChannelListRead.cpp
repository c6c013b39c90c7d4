/*
 * Replaces the list's entries with the read's, and each setting only when the read saw its line.
 */
#include "tidewell/ChannelListRead.h"

namespace tidewell {

void ChannelListRead::ApplyTo(ChannelList& list) const {
  list.Clear();
  for (const ChannelEntry& entry : entries) list.Append(entry);
  if (sendPeriodMs) list.sendPeriodMs = *sendPeriodMs;
  if (version) list.version = *version;
  if (orderByNumber) list.orderByNumber = *orderByNumber;
}

}  // namespace tidewell
