// Linked into every test and benchmark that may send: it refuses to run
// where a datagram could leave this machine, that is in a network namespace
// with a default route. scripts/netns-run gives them a namespace of their
// own whose only interface is lo (ctest and `make bench` run them there).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool HasDefaultRoute() {
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // the column names
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string device, destination, gateway, flags, references, use, metric, mask;
    fields >> device >> destination >> gateway >> flags >> references >> use >> metric >> mask;
    if (destination == "00000000" && mask == "00000000") return true;
  }
  return false;
}

// Before main, so no test has sent anything yet.
const bool kInPrivateNetwork = [] {
  if (HasDefaultRoute()) {
    std::fprintf(stderr,
                 "%s: refusing to run: this network namespace has a default route, so what a "
                 "test sends could leave the machine; run it through scripts/netns-run\n",
                 program_invocation_short_name);
    std::_Exit(1);
  }
  return true;
}();

}  // namespace
