#include "tidewell/ChannelListFormatter.h"

#include <algorithm>
#include <vector>

namespace tidewell {
namespace {

// Numbers go out as the C library's "%d" prints them; the send period is
// unsigned but written through that format too, so it reads back unchanged.
std::string Decimal(std::int32_t value) { return std::to_string(value); }

std::string EntryLine(const ChannelEntry& e) {
  return "@mcast:" + Decimal(e.number) + ":" + e.name + ":" + e.address + ":" + Decimal(e.port) +
         ":" + e.remark + ":" + Decimal(e.group) + ":" + Decimal(e.hd) + "#\r\n";
}

}  // namespace

std::string FormatChannelList(const ChannelList& list, std::span<const KeptLine> kept) {
  using After = LineAnchor::After;
  const std::vector<ChannelEntry>& entries = list.Entries();
  // Where each kept line goes: after entry i, or (npos) with its anchor kind.
  constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  std::vector<std::size_t> afterEntry(kept.size(), kNoEntry);
  std::vector<bool> orphan(kept.size(), false);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (kept[k].anchor.after != After::kEntry) continue;
    const auto found = std::find(entries.begin(), entries.end(), kept[k].anchor.entry);
    if (found == entries.end())
      orphan[k] = true;
    else
      afterEntry[k] = static_cast<std::size_t>(found - entries.begin());
  }
  std::string out;
  out.reserve(64 + list.Count() * 96);
  const auto keptAfter = [&](After after) {
    for (std::size_t k = 0; k < kept.size(); ++k)
      if (kept[k].anchor.after == after && after != After::kEntry) out += kept[k].bytes + "\r\n";
  };
  out += "IPTV multicast IP List\r\n";
  keptAfter(After::kHeader);
  out += "@freq:" + Decimal(static_cast<std::int32_t>(list.sendPeriodMs)) + "#\r\n";
  keptAfter(After::kFreq);
  out += "@version:" + Decimal(list.version) + "#\r\n";
  keptAfter(After::kVersion);
  out += "@index:" + Decimal(list.orderByNumber ? 1 : 0) + "#\r\n";
  keptAfter(After::kIndex);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += EntryLine(entries[i]);
    for (std::size_t k = 0; k < kept.size(); ++k)
      if (afterEntry[k] == i) out += kept[k].bytes + "\r\n";
  }
  for (std::size_t k = 0; k < kept.size(); ++k)
    if (orphan[k]) out += kept[k].bytes + "\r\n";
  out += "@end#\r\n";
  keptAfter(After::kEnd);
  return out;
}

}  // namespace tidewell
