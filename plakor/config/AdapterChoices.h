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
// ("10.1.1.1 (eth0)"), and a stored address that is not listed: an address
// of an interface the box does not offer (loopback, Wi-Fi) with its
// interface ("127.0.0.1 (lo)"), one no longer on the machine as "10.2.2.2
// (not present)". It stays selected
// because the engine keeps binding it until the operator chooses another.
struct AdapterChoices {
  std::vector<AdapterChoice> entries;
  int selected = 0;  // the stored adapter's entry; 0 ("Default") when none is stored
};

// `stored`: the stored adapter text, none when nothing is stored. A stored
// text that is neither "Default" nor a dotted-decimal address selects "Default".
// `storedInterface`: the interface of this machine that has the stored
// address (empty when a socket binds to it but no interface is named);
// none when the machine does not have it, as the senders judge an adapter.
AdapterChoices MakeAdapterChoices(const std::vector<NetworkAdapter>& listed,
                                  const std::optional<std::string>& stored,
                                  const std::optional<std::string>& storedInterface);

}  // namespace plakor
