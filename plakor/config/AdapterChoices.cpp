#include "plakor/config/AdapterChoices.h"

#include <algorithm>

#include "common/sink/Ipv4Address.h"

namespace plakor {
namespace {

std::string Label(const NetworkAdapter& adapter) {
  return adapter.interfaceName.empty() ? adapter.address
                                       : adapter.address + " (" + adapter.interfaceName + ")";
}

constexpr const char* kNotPresent = " (not present)";

}  // namespace

AdapterChoices MakeAdapterChoices(const std::vector<NetworkAdapter>& listed,
                                  const std::optional<std::string>& stored) {
  AdapterChoices choices;
  choices.entries.push_back({kDefaultAdapterText, kDefaultAdapterText, true});
  for (const NetworkAdapter& adapter : listed) choices.entries.push_back({adapter.address, Label(adapter), true});
  if (!stored || *stored == kDefaultAdapterText || !sink::IsAdapterText(*stored)) return choices;
  const auto found = std::find_if(choices.entries.begin() + 1, choices.entries.end(),
                                  [&](const AdapterChoice& entry) { return entry.text == *stored; });
  if (found != choices.entries.end()) {
    choices.selected = static_cast<int>(found - choices.entries.begin());
    return choices;
  }
  choices.entries.push_back({*stored, *stored + kNotPresent, false});
  choices.selected = static_cast<int>(choices.entries.size()) - 1;
  return choices;
}

std::string DescribeSendingAdapter(const std::string& address, const std::vector<NetworkAdapter>& listed) {
  if (address.empty() || address == "0.0.0.0") return "any interface";
  const bool present = std::any_of(listed.begin(), listed.end(),
                                   [&](const NetworkAdapter& adapter) { return adapter.address == address; });
  return present ? address : address + kNotPresent;
}

}  // namespace plakor
