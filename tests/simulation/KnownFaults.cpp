// Actions switched off in the default set because they still show a fault
// that is not mended; each names the fault it shows (see README, "Tests", to
// run them anyway with --all-actions or --enable).

#include "tests/simulation/Simulation.h"

namespace sim {

const std::vector<KnownFault>& KnownFaults() {
  static const std::vector<KnownFault> faults = {
      {"plakor", "reload-storm",
       "ads-come-round: after a delete renumbers the ads, reloads half a pass apart keep "
       "the last ad off the air for several passes"},
      {"plakor", "file-away",
       "air-kept-on-bad-reload: after a Stop and Start while the catalogue is away, a later "
       "refused reload is judged against more ads than the run had on the air (not yet "
       "told apart: the engine or the simulation's count)"},
      {"plakor", "plant-link",
       "one-content-per-version: with .plakor.sent made a link the sender cannot tell what "
       "the boxes hold; it says so, and a restart may send new ads under the version on "
       "the air (it should refuse to start instead)"},
      {"tidewell", "plant-link",
       "one-content-per-version: with its record made a link the sender cannot tell what "
       "the boxes hold; it says so, and a restart may send a new list under the version "
       "on the air (it should refuse to start instead)"},
  };
  return faults;
}

}  // namespace sim
