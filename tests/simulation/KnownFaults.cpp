// Actions switched off in the default set because they still show a fault
// that is not mended; each names the fault it shows (see README, "Tests", to
// run them anyway with --all-actions or --enable).

#include "tests/simulation/Simulation.h"

namespace sim {

const std::vector<KnownFault>& KnownFaults() {
  static const std::vector<KnownFault> faults = {
  };
  return faults;
}

}  // namespace sim
