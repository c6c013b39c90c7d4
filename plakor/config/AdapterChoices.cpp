/*
 * Builds the adapter box. "Default" comes first, then each listed adapter labelled with its
 * interface name, and last the stored address when no listed entry matches it. The selected entry
 * stays 0 unless a usable stored address is found or appended.
 */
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
                                  const std::optional<std::string>& stored,
                                  const std::optional<std::string>& storedInterface) {
  AdapterChoices choices;
  const std::string defaultText(sink::kDefaultAdapterText);
  choices.entries.push_back({defaultText, defaultText, true});
  for (const NetworkAdapter& adapter : listed) choices.entries.push_back({adapter.address, Label(adapter), true});
  // A missing or "Default" stored text, or one that is not an adapter address, adds nothing and
  // keeps entry 0.
  if (!stored || *stored == sink::kDefaultAdapterText || !sink::IsAdapterText(*stored)) return choices;
  // The search skips entry 0, so only listed adapters can match.
  const auto found = std::find_if(choices.entries.begin() + 1, choices.entries.end(),
                                  [&](const AdapterChoice& entry) { return entry.text == *stored; });
  if (found != choices.entries.end()) {
    choices.selected = static_cast<int>(found - choices.entries.begin());
    return choices;
  }
  // An address the machine has but does not list keeps its interface and stays present; otherwise
  // it is marked not present.
  if (storedInterface) {
    choices.entries.push_back({*stored, Label({*stored, *storedInterface}), true});
  } else {
    choices.entries.push_back({*stored, *stored + kNotPresent, false});
  }
  // The appended entry is always the last one.
  choices.selected = static_cast<int>(choices.entries.size()) - 1;
  return choices;
}

}  // namespace plakor
