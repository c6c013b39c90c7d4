#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plakor {

// A network interface that can send: its first IPv4 address and its name.
struct NetworkAdapter {
  std::string address;        // dotted decimal
  std::string interfaceName;  // "eth0"; empty when unknown
};

// One entry of the sending adapter box.
struct AdapterChoice {
  std::string text;      // what is stored: "Default" or the address
  std::string label;     // what is shown
  bool present = true;   // false: stored, but no adapter of the machine has it
};

// The adapter box as the operator sees it: "Default", every listed adapter
// ("10.1.1.1 (eth0)"), and a stored address no longer on the machine
// ("10.2.2.2 (not present)"), which stays selected because the engine keeps
// binding it until the operator chooses another.
struct AdapterChoices {
  std::vector<AdapterChoice> entries;
  int selected = 0;  // the stored adapter's entry; 0 ("Default") when none is stored
};

// `stored`: the stored adapter text, none when nothing is stored. A stored
// text that is neither "Default" nor a dotted-decimal address selects "Default".
AdapterChoices MakeAdapterChoices(const std::vector<NetworkAdapter>& listed,
                                  const std::optional<std::string>& stored);

// How the sending address is named to the operator: "10.1.1.1", "10.1.1.1
// (not present)", or "any interface" for the address 0.
std::string DescribeSendingAdapter(const std::string& address, const std::vector<NetworkAdapter>& listed);

}  // namespace plakor
